// The "Destination IP Device Selection" dialog: for each destination IP
// address of the mesh mappings that no network interface of the project
// answers yet, the user picks the interface meant among the candidates.
#pragma once

#include "views/FormView.h"
#include "views/tables/FrameViewTableBase.h"
#include "views/tables/ListViewItemObject.h"

class QLabel;
class QPushButton;
class TIPAddressToNetworkDeviceTranslation;
class TNetwork;

// The grid item: a heading row, then one row per IP address with its
// chosen device, chosen in an in-place drop-down.
class TListViewIPDeviceSelection : public TGridViewItem
{
public:
    TListViewIPDeviceSelection(QObject* owner, TObjectBasic* object);

    void SetTranslation(TIPAddressToNetworkDeviceTranslation* translation);
    TIPAddressToNetworkDeviceTranslation* GetTranslation() const { return FTranslation; }

    void ClearColumnMap() override;
    QString GetFieldText(int fieldId, int column) const override;
    QString GetRowText(int listIndex, int layout, int column) const override;
    void EditField(TCellEditContext& context, int listIndex, const TDisplayProperties& properties, int column,
                   int fieldId) override;
    void EditorValueChanged(QWidget* editor, int rowIndex, int subIndex, int fieldId) override;

    // "<unit name> - <kind>", "xxx - <kind>" without a unit.
    static QString DeviceText(const TNetwork* device);
    // The text of an address's choice.
    QString SelectionText(int entry) const;

private:
    TIPAddressToNetworkDeviceTranslation* FTranslation = nullptr;
};

class TFrame_ViewIPDeviceSelection : public TFrame_ViewTableBase
{
    Q_OBJECT
public:
    TFrame_ViewIPDeviceSelection(QWidget* parent, TIPAddressToNetworkDeviceTranslation& translation);
    ~TFrame_ViewIPDeviceSelection() override;

    TFrame_DrawGrid* Frame_Table = nullptr;
    TListViewIPDeviceSelection* Item() const { return FItem.get(); }
    // Shows the item in the grid.
    void ShowItem();

private:
    std::unique_ptr<TListViewIPDeviceSelection, TListViewItemDeleter> FItem;
};

class TForm_ViewIPDeviceSelection : public TForm_View
{
    Q_OBJECT
public:
    TForm_ViewIPDeviceSelection(QWidget* owner, TIPAddressToNetworkDeviceTranslation& translation);

    QLabel* Label_Instruction = nullptr;
    TFrame_ViewIPDeviceSelection* Frame_Selection = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// N8ViewClasses().SelectDestinationDevices: the dialog, shown modally.
int SelectDestinationDevicesDialog(QObject* owner, TIPAddressToNetworkDeviceTranslation& translation);
