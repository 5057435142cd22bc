/*
 * Shows a dialog with one row per IP address, where the user picks the device that each address
 * stands for. The translation object passed in is the shared state: the grid item reads addresses
 * and candidates from it and writes each choice straight back, while the frame and the form only
 * house the item. It is held by pointer and must outlive the dialog. Choices are not held back
 * until Apply, so the caller has to go by the returned result.
 */
#include "views/n8/destinations/IPDeviceSelectionForm.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/StringDef.h"
#include "foundation/text/Utilities.h"
#include "n8model/network/Networks.h"
#include "project/units/UnitBaseObject.h"
#include "views/tables/CanvasFunctions.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// ---- TListViewIPDeviceSelection ---------------------------------------------------------------------

TListViewIPDeviceSelection::TListViewIPDeviceSelection(QObject* owner, TObjectBasic* object)
    : TGridViewItem(owner, object)
{
    HeadingRowCount = 1;
    SetColumnCount(2);
}

// The row count is taken once, here: three addresses give four rows with the heading, and a null
// translation leaves the heading alone. A translation that grows later needs another call.
void TListViewIPDeviceSelection::SetTranslation(TIPAddressToNetworkDeviceTranslation* translation)
{
    FTranslation = translation;
    SetRowCount((translation ? translation->Count() : 0) + HeadingRowCount);
}

void TListViewIPDeviceSelection::ClearColumnMap()
{
    TGridViewItem::ClearColumnMap();
    AddColumnField(0, 0);
    AddColumnField(0, 1);
}

QString TListViewIPDeviceSelection::GetFieldText(int fieldId, int) const
{
    return fieldId == 0 ? QStringLiteral("IP Address") : QStringLiteral("Selected Destination");
}

QString TListViewIPDeviceSelection::DeviceText(const TNetwork* device)
{
    if (!device)
        return QString();
    const auto& kinds = AppStrings().DestinationKinds;
    // Every interface kind other than nkRadio is shown as Ethernet.
    const QString kind = device->GetInterfaceKind() == TNetwork::nkRadio ? kinds.RadioIP : kinds.Ethernet;
    const TUnitBase* unit = device->GetUnit();
    // A device without a unit still gets a readable entry, with "xxx" in place of the name.
    return (unit ? unit->GetUnitName() : QStringLiteral("xxx")) + QStringLiteral(" - ") + kind;
}

// Keeps two empty cases apart: an address with no candidates says so, while one with candidates
// but no choice yet asks the user to select.
QString TListViewIPDeviceSelection::SelectionText(int entry) const
{
    if (!FTranslation || entry < 0 || entry >= FTranslation->Count())
        return QString();
    if (FTranslation->DeviceCount(entry) <= 0)
        return QStringLiteral("No available device");
    const TNetwork* chosen = FTranslation->GetSelectedDevice(entry);
    return chosen ? DeviceText(chosen) : AppStrings().General.PleaseSelect;
}

QString TListViewIPDeviceSelection::GetRowText(int listIndex, int, int column) const
{
    if (!FTranslation || listIndex < 0 || listIndex >= FTranslation->Count())
        return QString();
    return column == 0 ? IPAddressToText(FTranslation->GetAddress(listIndex)) : SelectionText(listIndex);
}

void TListViewIPDeviceSelection::EditField(TCellEditContext& context, int listIndex,
                                           const TDisplayProperties& properties, int, int fieldId)
{
    // The index counts the heading row here, unlike in GetRowText. Row 1 is entry 0, and the
    // heading row gives -1, which the next check turns away.
    const int entry = listIndex - HeadingRowCount;
    if (fieldId != 1 || !FTranslation || entry < 0 || entry >= FTranslation->Count())
        return;
    auto* editor = new TComboBoxTemp(context.Parent);
    PrepareComboEditor(editor, context, this, fieldId, 0, listIndex);
    editor->setMaxVisibleItems(20);
    // Items are added in candidate order, so an item's index in the box is the selection index
    // that EditorValueChanged stores.
    for (int i = 0; i < FTranslation->DeviceCount(entry); ++i)
        editor->addItem(DeviceText(FTranslation->GetDevice(entry, i)));
    PlaceComboEditor(FTranslation->GetSelection(entry), context, editor, properties);
    // Turned on only after the present selection has been placed, which keeps the setup apart from
    // the user's own choice.
    editor->SetReportValue(true);
    // Its list opens by itself once the editor is in place.
    editor->DropDownSoon();
}

void TListViewIPDeviceSelection::EditorValueChanged(QWidget* editor, int rowIndex, int, int fieldId)
{
    TComboBoxTemp* combo = AsComboBoxTemp(editor);
    // An index of -1 means nothing is chosen, so the earlier selection stays.
    if (!combo || fieldId != 1 || !FTranslation || combo->currentIndex() < 0)
        return;
    FTranslation->SetSelection(rowIndex - HeadingRowCount, combo->currentIndex());
}

// ---- TFrame_ViewIPDeviceSelection ---------------------------------------------------------------------

TFrame_ViewIPDeviceSelection::TFrame_ViewIPDeviceSelection(QWidget* parent,
                                                           TIPAddressToNetworkDeviceTranslation& translation)
    : TFrame_ViewTableBase(parent, nullptr, QStringLiteral("Frame_ViewIPDeviceSelection"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Frame_Table = new TFrame_DrawGrid(this);
    Frame_Table->setObjectName(QStringLiteral("Frame_Table"));
    layout->addWidget(Frame_Table);
    FItem = TListViewItem::CreateUnindexed<TListViewIPDeviceSelection>(this, nullptr);
    FItem->SetTranslation(&translation);
}

// The item is a member and is destroyed before QWidget deletes the child grid. The grid has to let
// go of it first, or it would be left with a dangling pointer.
TFrame_ViewIPDeviceSelection::~TFrame_ViewIPDeviceSelection()
{
    Frame_Table->ClearGridItem();
}

void TFrame_ViewIPDeviceSelection::ShowItem()
{
    Frame_Table->SetGridItemByCounts(FItem.get());
    Frame_Table->DrawGrid->horizontalHeader()->setStretchLastSection(true);
    Frame_Table->SetGivenColumnWidth(0, 140);
}

// ---- TForm_ViewIPDeviceSelection ------------------------------------------------------------------------

TForm_ViewIPDeviceSelection::TForm_ViewIPDeviceSelection(QWidget* owner,
                                                         TIPAddressToNetworkDeviceTranslation& translation)
    : TForm_View(owner)
{
    setWindowTitle(QStringLiteral("Destination IP Device Selection"));
    auto* layout = new QVBoxLayout(this);
    Label_Instruction = new QLabel(QStringLiteral("Select Destination Device for each listed IP address"), this);
    Label_Instruction->setObjectName(QStringLiteral("Label_Instruction"));
    layout->addWidget(Label_Instruction);
    Frame_Selection = new TFrame_ViewIPDeviceSelection(this, translation);
    Frame_Selection->setObjectName(QStringLiteral("Frame_Selection"));
    layout->addWidget(Frame_Selection, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn_OK = new QPushButton(QStringLiteral("Apply"), this);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    layout->addLayout(buttons);
    resize(460, 300);
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// The grid receives its item when the dialog is shown, not in the constructor, and again at any
// later show event.
void TForm_ViewIPDeviceSelection::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    Frame_Selection->ShowItem();
}

int SelectDestinationDevicesDialog(QObject* owner, TIPAddressToNetworkDeviceTranslation& translation)
{
    // An owner that is not a widget casts to null, and the dialog then opens without a parent.
    TForm_ViewIPDeviceSelection form(qobject_cast<QWidget*>(owner), translation);
    return form.ShowModal();
}
