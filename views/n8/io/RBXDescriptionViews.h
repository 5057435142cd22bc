// The views of an N8 unit's serial expansion modules (RBX descriptions): the
// page the "Expansion" node shows (a manager holding the table), the table's
// heading and data rows, and the "Serial Expansion Unit" dialog that adds a
// module or edits one.
#pragma once

#include "views/FormView.h"
#include "views/tables/FrameViewTableManager.h"
#include "views/tables/ListViewItemObject.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TRBXDeviceDescription;
class TRBXDeviceDescriptionList;

// The table of the descriptions: Add, Edit, Delete.
class TFrame_ViewRBXDescriptionList : public TFrame_ViewTableManager
{
    Q_OBJECT
public:
    TFrame_ViewRBXDescriptionList(QWidget* parent, TObjectBasic* object);
    TFrame_ViewRBXDescriptionList(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);

    // The heading and one row per description; three columns, none fixed:
    // each widens for a longer heading or text, also when a description
    // changes.
    void LoadView() override;
    TRBXDeviceDescriptionList* GetList() const { return FList; }

private:
    TRBXDeviceDescriptionList* FList = nullptr;
};

// The page of the description list: it holds the list frame.
class TFrame_ViewRBXDescriptionManager : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewRBXDescriptionManager(QWidget* parent, TObjectBasic* object);
    TFrame_ViewRBXDescriptionManager(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    // The list frame goes first.
    ~TFrame_ViewRBXDescriptionManager() override;

    // The frame fills its parent.
    void PrepareShow() override;
    void LoadView() override;
    // Its own, then the list frame's.
    void AttachToModel() override;
    TFrame_ViewRBXDescriptionList* ListFrame() const { return FListFrame; }

private:
    TRBXDeviceDescriptionList* FList = nullptr;
    TFrame_ViewRBXDescriptionList* FListFrame = nullptr;
};

// The heading: "Name", "Device ID", "Device Type" (field ids 1, 2, 3; 0 is
// the description's index, not shown).
class TListViewRBXDescriptionHeading : public TListViewItem
{
public:
    using TListViewItem::TListViewItem;
    void ClearColumnMap() override;
    QString GetFieldText(int fieldId, int column) const override;
};

// One description; in red when its device id lies outside 1..24.
class TListViewRBXDescription : public TListViewRBXDescriptionHeading
{
public:
    using TListViewRBXDescriptionHeading::TListViewRBXDescriptionHeading;
    void SetListMode() override;
    void LoadView() override;
    QString GetDataText(int listIndex, int fieldId) const override;
    TDisplayProperties DataDisplayProperties(int listIndex, int fieldId,
                                             const TDisplayProperties& properties) const override;
    TRBXDeviceDescription* GetDescription() const { return FDescription; }

private:
    TRBXDeviceDescription* FDescription = nullptr;
};

// "Serial Expansion Unit": a new description for the list (no item) or the
// edited one. Apply is enabled only while the entries pass; the reason is
// shown in Label_Message as the user types.
class TForm_ViewRBXDecriptionEdit : public TForm_View
{
    Q_OBJECT
public:
    TForm_ViewRBXDecriptionEdit(QWidget* owner, TObjectBasic* object);
    TForm_ViewRBXDecriptionEdit(QWidget* owner, TObjectListBase* list, TObjectBasic* item);

    QLabel* Label_Name = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label_Message = nullptr;
    QLineEdit* Edit_Name = nullptr;
    QComboBox* ComboBox_RBXType = nullptr;
    QSpinBox* SpinEdit_DeviceID = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;

    void LoadView() override;
    // The first failing check's message in Label_Message, Apply disabled;
    // Apply enabled when all pass.
    void Validate();
    void BitBtn_OKClick();

protected:
    // FormShow: LoadView.
    void showEvent(QShowEvent* event) override;

private:
    void Build();

    QString FName;
    TRBXDeviceDescription* FDescription = nullptr;
    TRBXDeviceDescriptionList* FList = nullptr;
};
