// The fail-safe (update failure) blocks of an N8 unit: the table page of
// the unit's "Fail Safe Blocks" node, its heading and data rows, and the
// "Fail Safe Block" dialog. Blocks of bit registers take their values as
// "OFF"/"ON", blocks of word registers as numbers strictly between -10000
// and 10000.
#pragma once

#include "views/FormView.h"
#include "views/tables/FrameViewTableManager.h"
#include "views/tables/ListViewItemObject.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TComboBox_IOSelector;
class TServiceScope;
class TUnitBase;
class TUpdateFailure;
class TUpdateFailures;

// The heading row (the list's row class).
class TListViewUpdateFailure : public TListViewItem
{
public:
    using TListViewItem::TListViewItem;
    enum : int
    {
        fidNumber = 0,
        fidFirstRegister = 1,
        fidCount = 2,
        fidUpdateTime = 3,
        fidInitialState = 4,
        fidInitialise = 5,
        fidTimeoutState = 6,
        fidInvalidate = 7,
    };
    void ClearColumnMap() override;
    QString GetFieldText(int fieldId, int column) const override;
    int EditBoundObject(QObject* owner, const TObjectArray& extra) override;
};

// A data row over one block.
class TListViewUpdateFailureData : public TListViewUpdateFailure
{
public:
    using TListViewUpdateFailure::TListViewUpdateFailure;
    void SetListMode() override;
    QString GetDataText(int listIndex, int fieldId) const override;
    TDisplayProperties DataDisplayProperties(int listIndex, int fieldId,
                                             const TDisplayProperties& properties) const override;
    TUpdateFailure* Failure() const;
};

// The table page: the table manager's own rules over the list.
class TFrame_ViewUpdateFailures : public TFrame_ViewTableManager
{
    Q_OBJECT
public:
    TFrame_ViewUpdateFailures(QWidget* parent, TObjectBasic* list);
    TFrame_ViewUpdateFailures(QWidget* parent, TObjectBasic* list, const TObjectArray& objects);
    // Attaches and builds the table.
    void LoadView() override;
};

// The "Fail Safe Block" dialog.
class TForm_ViewUpdateFailure : public TForm_View
{
    Q_OBJECT
public:
    // The largest time-out the dialog takes (seconds, two days).
    static constexpr int MaxTimeOut = 172800;

    TForm_ViewUpdateFailure(QWidget* owner, TObjectBasic* block);
    TForm_ViewUpdateFailure(QWidget* owner, TObjectListBase* list, TObjectBasic* block);

    QLabel* Label_FirstRegister = nullptr;
    TComboBox_IOSelector* Selector = nullptr;
    QPushButton* BitBtn_RegSelect = nullptr;
    QWidget* Panel_AddressDescription = nullptr;
    QLabel* Label_AddressDescription = nullptr;
    QSpinBox* SpinEdit_Count = nullptr;
    QSpinBox* SpinEdit_TimeOut = nullptr;
    QGroupBox* GroupBox_RegisterState = nullptr;
    QCheckBox* CheckBox_InitialiseAtStartUp = nullptr;
    QLabel* Label_PresetValue = nullptr;
    QLineEdit* Edit_StartValue = nullptr;
    QComboBox* ComboBox_StartValue = nullptr;
    QCheckBox* CheckBox_InvalidateOnFail = nullptr;
    QLabel* Label_FailValue = nullptr;
    QLineEdit* Edit_FailValue = nullptr;
    QComboBox* ComboBox_FailValue = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;

    // The working values "Apply" stores.
    double StartValue = 0;
    double FailValue = 0;

    void LoadView() override;
    void BindObjects();
    void SetUpSelector();
    void LoadValues();
    void ShowBitControls(bool bit);
    void ApplyInitialiseState();
    void ApplyInvalidateState();
    bool CheckRegister();
    // The start (true) or fail value: acceptable, and taken as the working
    // value when it is in use.
    bool CheckStateValue(bool start);
    void UpdateApply();
    void RegSelectClick();
    void OKClick();

    TUpdateFailure* GetFailure() const { return FFailure; }
    TUpdateFailures* GetFailures() const { return FFailures; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    // The selector's choice changed.
    void SelectorChanged();
    TUpdateFailure* FFailure = nullptr;
    TUpdateFailures* FFailures = nullptr;
    TUnitBase* FUnit = nullptr;
};

// The rows, page and dialog of the fail-safe blocks, in the view classes
// and the N8 model's slots.
void RegisterUpdateFailureViews(TServiceScope& services);
