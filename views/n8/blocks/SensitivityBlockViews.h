// The sensitivity blocks of an N8 unit: the table page of the unit's
// "Sensitivity Blocks" node, its heading and data rows, and the dialog that
// creates or edits one block (first register from the register selector,
// count, sensitivity value).
#pragma once

#include "views/FormView.h"
#include "views/tables/FrameViewTableManager.h"
#include "views/tables/ListViewItemObject.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TComboBox_IOSelector;
class TSensitivityBlock;
class TSensitivityBlocks;
class TServiceScope;
class TUnitBase;

// The heading row: "#", "First Register", "Count", "Value".
class TListViewSensitivity : public TListViewItem
{
public:
    using TListViewItem::TListViewItem;
    enum : int
    {
        fidNumber = 0,
        fidFirstRegister = 1,
        fidCount = 2,
        fidValue = 3,
    };
    void ClearColumnMap() override;
    QString GetFieldText(int fieldId, int column) const override;
};

// A data row over one block.
class TListViewSensitivityBlock : public TListViewSensitivity
{
public:
    using TListViewSensitivity::TListViewSensitivity;
    void SetListMode() override;
    int EditBoundObject(QObject* owner, const TObjectArray& extra) override;
    QString GetDataText(int listIndex, int fieldId) const override;
    TDisplayProperties DataDisplayProperties(int listIndex, int fieldId,
                                             const TDisplayProperties& properties) const override;
    TSensitivityBlock* Block() const;
};

// The table page of a unit's sensitivity blocks; it follows additions and
// deletions of the list without a rebuild.
class TFrame_ViewSensitivityBlocks : public TFrame_ViewTableManager
{
    Q_OBJECT
public:
    TFrame_ViewSensitivityBlocks(QWidget* parent, TObjectBasic* list);
    TFrame_ViewSensitivityBlocks(QWidget* parent, TObjectBasic* list, const TObjectArray& objects);

    TSensitivityBlocks* Blocks() const;
    void AddBlockRows();
    void AfterTableBuilt() override;
    void Notify(TObjectMessage message) override;

private:
    void Build();
};

// "Create New Sensitivity Block" / "Edit Sensitivity Block".
class TForm_ViewSensitivityBlock : public TForm_View
{
    Q_OBJECT
public:
    TForm_ViewSensitivityBlock(QWidget* owner, TObjectBasic* block);
    TForm_ViewSensitivityBlock(QWidget* owner, TObjectListBase* list, TObjectBasic* block);
    ~TForm_ViewSensitivityBlock() override;

    QLabel* Label_FirstRegister = nullptr;
    TComboBox_IOSelector* Selector = nullptr;
    QPushButton* BitBtn_RegSelect = nullptr;
    QSpinBox* SpinEdit_Count = nullptr;
    QLineEdit* Edit_Sensitivity = nullptr;
    QWidget* Panel_AddressDescription = nullptr;
    QLabel* Label_AddressDescription = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;

    void LoadView() override;
    void BindObjects();
    void SetUpSelector();
    // The chosen first register and block are acceptable; shows the reason
    // when not.
    bool CheckRegister();
    void UpdateApply();
    // ESensBVal for a text that is no number, or a number the project
    // would not keep (outside the block's sensitivity limits).
    double ParseSensitivity() const;
    void RegSelectClick();
    void OKClick();

    TSensitivityBlock* GetBlock() const { return FBlock; }
    TSensitivityBlocks* GetBlocks() const { return FBlocks; }

protected:
    // Text typed into the count edit marks the count as being typed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    TSensitivityBlock* FBlock = nullptr;
    TSensitivityBlocks* FBlocks = nullptr;
    TUnitBase* FUnit = nullptr;
};

// The rows, page and dialog of the sensitivity blocks, in the view classes
// and the N8 model's slots.
void RegisterSensitivityBlockViews(TServiceScope& services);
