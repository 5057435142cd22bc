/*
 * Lets the user replace a legacy incoming mapping's unanswered source with a real unit and I/O
 * point. LoadView resolves the mapping, lists the units at its source address and may preselect
 * one. Picking a unit runs SelectSourceUnit, which fills the I/O list, and the choice then lives
 * either in FRegister or in the current row of that list. OKClick turns this choice into a source
 * text, has the chosen unit make its mapping, and only then updates the incoming one. FBusy mutes
 * the list signals while the code itself changes the lists.
 */
#include "views/n8/destinations/InputMappingLinkerForm.h"

#include "views/tables/ErrorHandler.h"

#include "project/folder/ProjectChangeScope.h"

#include "devices/units360/Unit360.h"
#include "foundation/core/Exceptions.h"
#include "foundation/objects/ObjectChange.h"
#include "foundation/services/Prompt.h"
#include "legacy/io/InputOutput.h"
#include "n8model/mappings/V1Mappings.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/ProgramImages.h"
#include "views/tree/TreeImages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Extra first row of the I/O list, added for a 240C unit only. It stands for no description, so
// FLeading has to be subtracted from a row before it indexes FDescriptions.
const QString SelectRegisterEntry = QStringLiteral("Select I/O Register");

// Unit addresses 96..127 are virtual.
bool HasVirtualAddress(const TUnit* unit)
{
    return unit && unit->GetAddress() >= 96 && unit->GetAddress() <= 127;
}

// Gives null for a null item, which is what the list returns for row -1. The pointer was stored as
// a void* made from a TUnit*, so it must be cast back to exactly that type.
TUnit* UnitOfItem(const QListWidgetItem* item)
{
    return item ? static_cast<TUnit*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

} // namespace

const QString TForm_ViewInputMappingLinker::LockedHint = QStringLiteral(
    "The source unit selection may not be changed.\r\n\r\nIf a mapping to this IO is required from a different unit, "
    "delete this Unknown Mapping and then create a new mapping in that unit.");

TForm_ViewInputMappingLinker::TForm_ViewInputMappingLinker(QWidget* owner, TObjectBasic* object)
    : TForm_View(owner, object)
{
    Build();
}

TForm_ViewInputMappingLinker::TForm_ViewInputMappingLinker(QWidget* owner, TObjectListBase* list, TObjectBasic* item)
    : TForm_View(owner, list, item)
{
    Build();
}

TForm_ViewInputMappingLinker::TForm_ViewInputMappingLinker(QWidget* owner, TObjectListBase* list, TObjectBasic* object,
                                                           const TObjectArray& objects)
    : TForm_View(owner, list, object, objects)
{
    Build();
}

// Shared by the three constructors and run once. It only makes the widgets and connections; the
// mapping is read later, in LoadView.
void TForm_ViewInputMappingLinker::Build()
{
    setWindowTitle(QStringLiteral("Mapping Linker"));
    // Sets the object name and hands the widget back with its own type, so creation and naming fit
    // in one assignment.
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    GroupBox_SourceUnit = named(new QGroupBox(QStringLiteral("Source Unit"), this), "GroupBox_SourceUnit");
    auto* units = new QVBoxLayout(GroupBox_SourceUnit);
    SourceUnit_Edit = named(new QLineEdit(GroupBox_SourceUnit), "SourceUnit_Edit");
    SourceUnit_Edit->setReadOnly(true);
    SourceUnit_ListView = named(new QListWidget(GroupBox_SourceUnit), "SourceUnit_ListView");
    units->addWidget(SourceUnit_Edit);
    units->addWidget(SourceUnit_ListView);

    GroupBox_SourceIO = named(new QGroupBox(QStringLiteral("Source IO"), this), "GroupBox_SourceIO");
    auto* inputs = new QGridLayout(GroupBox_SourceIO);
    SourceInput_Edit = named(new QLineEdit(GroupBox_SourceIO), "SourceInput_Edit");
    SourceInput_Edit->setReadOnly(true);
    OrigImage_SpeedButton = named(new QPushButton(QStringLiteral("..."), GroupBox_SourceIO), "OrigImage_SpeedButton");
    OrigImage_SpeedButton->setFixedWidth(
        OrigImage_SpeedButton->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    ListView_SourceInput = named(new QListWidget(GroupBox_SourceIO), "ListView_SourceInput");
    inputs->addWidget(SourceInput_Edit, 0, 0);
    inputs->addWidget(OrigImage_SpeedButton, 0, 1);
    inputs->addWidget(ListView_SourceInput, 1, 0, 1, 2);

    BitBtn_OK = named(new QPushButton(QStringLiteral("OK"), this), "BitBtn_OK");
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "BitBtn_Cancel");
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    groups->addWidget(GroupBox_SourceUnit, 1);
    groups->addWidget(GroupBox_SourceIO, 1);
    layout->addLayout(groups, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    layout->addLayout(buttons);
    resize(560, 360);

    // A current row of -1 arrives here too and becomes SelectSourceUnit(nullptr), which empties
    // the I/O side and disables OK.
    connect(SourceUnit_ListView, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FBusy)
            SelectSourceUnit(UnitOfItem(SourceUnit_ListView->item(row)));
    });
    connect(ListView_SourceInput, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FBusy)
            SourceInputSelected(row);
    });
    connect(OrigImage_SpeedButton, &QPushButton::clicked, this, [this] { ChooseRegister(); });
    // A write that failed ends the dialog: its command (Reconnect) puts the
    // project back and says so once.
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { RunHandledInCommand(*this, [this] { OKClick(); }); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Loading comes first so that an exception from LoadView leaves before the modal loop starts.
int TForm_ViewInputMappingLinker::ShowModal()
{
    LoadView();
    return TForm_View::ShowModal();
}

void TForm_ViewInputMappingLinker::LoadView()
{
    FMapping = TMappingV1Incoming::AsMappingV1Incoming(BoundObject);
    FN8Unit = FMapping ? FMapping->GetUnit() : nullptr;
    FUnits = FN8Unit ? dynamic_cast<TUnits*>(FN8Unit->GetUnitList()) : nullptr;
    // Covers three cases at once: the bound object is no legacy incoming mapping, it has no unit,
    // or that unit's list is not a TUnits.
    if (!FUnits)
        throw Exception(QStringLiteral("No source unit could be found"));
    // The reference is either a unit ID, looked up here, or a hash form holding an address, which
    // leaves FSourceFound null and is handled further down.
    const QString reference = FMapping->GetSourceText();
    FSourceFound = IUnitList::IsUnitIDRef(reference) ? FUnits->FindByID(reference) : nullptr;
    // Units sharing an address tell themselves apart by the register's
    // window: the one it names is offered (its reference moves to it only
    // when the mapping is reconnected).
    if (FSourceFound) {
        // The search works on a local copy, because the sender may be changed by it. FSourceFound
        // follows only when the search succeeds and the result is not a 240C.
        TUnit* sender = FSourceFound;
        QString registerText = QString::number(FMapping->GetIReg());
        if (FMapping->FindSource(sender, registerText) && sender && !sender->IsType240C())
            FSourceFound = sender;
    }

    // A 360-family unit other than the 360-K, or any other unit at a virtual
    // address, keeps the source unit it has.
    const bool is360K = dynamic_cast<TUnit360K*>(FSourceFound) != nullptr;
    FLocked = FSourceFound && !is360K &&
              (dynamic_cast<TUnit360*>(FSourceFound) != nullptr || HasVirtualAddress(FSourceFound));
    SourceUnit_ListView->setEnabled(!FLocked);
    SourceUnit_ListView->setToolTip(FLocked ? LockedHint : QString());

    QString address;
    FBusy = true;
    SourceUnit_ListView->clear();
    // The address decides which units are listed. A found unit gives its own; otherwise a
    // reference such as "#12" gives "12". With neither, the address stays empty, the loop lists
    // nothing and the exception below is raised.
    if (FSourceFound)
        address = FSourceFound->GetAddressText();
    else if (IUnitList::IsUnitHashRef(reference))
        address = reference.mid(1);
    int selected = -1;
    for (TUnit* unit : FUnits->Units()) {
        if (address.isEmpty() || unit->GetAddressText() != address)
            continue;
        // The unit picture of the project tree.
        auto* item = new QListWidgetItem(QIcon(TreeImages().value(2)), unit->GetUnitName(), SourceUnit_ListView);
        item->setData(Qt::UserRole, QVariant::fromValue<void*>(unit));
        if (unit == FSourceFound)
            selected = SourceUnit_ListView->count() - 1;
    }
    // Cleared before the throw, so a failed load does not leave the list signals muted.
    FBusy = false;
    if (SourceUnit_ListView->count() == 0)
        throw Exception(
            IUnitList::IsUnitHashRef(reference)
                ? QStringLiteral("No source unit with address ") + reference + QStringLiteral(" could be found")
                : QStringLiteral("No source unit with ID ") + reference + QStringLiteral(" could be found"));
    // Done after FBusy is cleared on purpose: the row change signal is what runs SelectSourceUnit
    // for the preselected unit. This works on a locked, disabled list too. Without a found unit
    // nothing is preselected and the user has to pick.
    if (selected >= 0)
        SourceUnit_ListView->setCurrentRow(selected);
    UpdateOK();
}

// Drops all state of the previous unit, FRegister included, before the new descriptions are read.
// A null unit leaves both the list and the descriptions empty.
void TForm_ViewInputMappingLinker::SelectSourceUnit(TUnit* unit)
{
    FChosen = unit;
    SourceUnit_Edit->setText(unit ? unit->GetUnitName() : QString());
    FRegister = -1;
    FBusy = true;
    ListView_SourceInput->clear();
    FDescriptions.clear();
    const bool gateway = unit && unit->IsType240C();
    FLeading = gateway ? 1 : 0;
    if (gateway)
        ListView_SourceInput->addItem(SelectRegisterEntry);
    if (unit) {
        FDescriptions = unit->GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigIn, TIOTypeBroad::tIOB_AnalogueIn,
                                                            TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_AnalogueOut});
        // Rows are added in the order of FDescriptions, one for each entry, so row minus FLeading
        // is the index. For a 240C, row 3 is description 2. Sorting or filtering the list would
        // break this.
        for (const TIORegisterDescription& description : FDescriptions) {
            const QString text = description.Name.isEmpty() ? QString::number(description.Register) : description.Name;
            new QListWidgetItem(ProgramImageIcon(DrawIOTypeImage(description.IOType, description.UsageCount > 0)), text,
                                ListView_SourceInput);
        }
    }
    FBusy = false;
    OrigImage_SpeedButton->setEnabled(gateway);
    SourceInput_Edit->clear();
    UpdateOK();
}

// Picking an ordinary row forgets a register chosen earlier, since OKClick would otherwise prefer
// that register to the row. The leading row opens the register selector instead.
void TForm_ViewInputMappingLinker::SourceInputSelected(int row)
{
    if (row < 0)
        return;
    if (row < FLeading) {
        ChooseRegister();
        return;
    }
    FRegister = -1;
    SourceInput_Edit->setText(ListView_SourceInput->item(row)->text());
    UpdateOK();
}

void TForm_ViewInputMappingLinker::ChooseRegister()
{
    if (!FChosen)
        return;
    // The selector starts from the register chosen before, else from that of the current row. On
    // the leading row the index is -1, so the number stays -1.
    int number = FRegister;
    const int row = ListView_SourceInput->currentRow() - FLeading;
    if (number < 0 && row >= 0 && row < FDescriptions.size())
        number = FDescriptions.at(row).Register;
    if (FChosen->SelectDestinationIO(this, 0, number) == mrOk) {
        FRegister = number;
        ShowChosenRegister();
    } else if (FRegister < 0) {
        SourceInput_Edit->clear();
    }
    UpdateOK();
}

// Shows the name of the first description with the chosen register, or the plain number when there
// is no match or the name is empty.
void TForm_ViewInputMappingLinker::ShowChosenRegister()
{
    int match = -1;
    for (int i = 0; i < FDescriptions.size() && match < 0; ++i)
        if (FDescriptions.at(i).Register == FRegister)
            match = i;
    const QString text = match >= 0 ? FDescriptions.at(match).Name : QString();
    SourceInput_Edit->setText(text.isEmpty() ? QString::number(FRegister) : text);
    if (FChosen && FChosen->IsType240C()) {
        // Without FBusy this row change would reach SourceInputSelected, which would clear
        // FRegister or open the selector again. A register without a description selects row 0.
        FBusy = true;
        ListView_SourceInput->setCurrentRow(match >= 0 ? match + FLeading : 0);
        FBusy = false;
    }
}

// A chosen register is enough by itself; otherwise the row must stand for a description. With
// FLeading 1 and four descriptions, rows 1 to 4 enable OK, while row 0 or no row does not.
void TForm_ViewInputMappingLinker::UpdateOK()
{
    const int row = ListView_SourceInput->currentRow();
    BitBtn_OK->setEnabled(FChosen && (FRegister >= 0 || (row >= FLeading && row - FLeading < FDescriptions.size())));
}

void TForm_ViewInputMappingLinker::OKClick()
{
    if (!FChosen || !FMapping)
        return;
    QString sourceIO;
    // A register from the selector wins over the list row and is written as "#" and its number,
    // for example "#12".
    if (FRegister >= 0) {
        sourceIO = QStringLiteral("#") + QString::number(FRegister);
    } else {
        const int row = ListView_SourceInput->currentRow() - FLeading;
        if (row < 0 || row >= FDescriptions.size())
            return;
        const TIORegisterDescription& description = FDescriptions.at(row);
        // A legacy sender names its I/O point by the point's I/O name, not
        // by the caption its description shows.
        QString name = InputOutputIOName(dynamic_cast<TObjectBasic*>(description.Owner));
        if (name.isEmpty() && description.Owner)
            name = description.Name;
        sourceIO = !name.isEmpty() ? name : QStringLiteral("#") + QString::number(description.Register);
    }
    // The new mapping is made from the sender's side, so the repeaters are handed over in the
    // reverse of the incoming mapping's order.
    QStringList path = FMapping->GetRepeaterPath();
    std::reverse(path.begin(), path.end());
    // The legacy register counts from 0 and, for a unit with an output
    // offset, from that offset: the sender names it as its own register,
    // the way the N8 unit finds the mapping again.
    FChosen->ValidateMappingSource(sourceIO, path, false,
                                   QStringLiteral("#") + QString::number(FChosen->ToLocalRegister(FMapping->GetIReg())),
                                   FMapping->GetVirtualAddressText(), false);
    // The sender keeps the mapping it stored. A source the file refuses is
    // not taken: the incoming mapping keeps the source the file holds, and
    // the dialog closes, as the sender's mapping is made already.
    try {
        TObjectChange change({FMapping});
        // The inner handler undoes the change for every kind of exception and passes it on; the
        // outer one then deals with Exception alone. Undoing first means the mapping is restored
        // before a message is shown.
        try {
            FMapping->SetSourceText(FChosen->GetName());
            FMapping->ApplyChangeSaveIf(false, true, true, static_cast<IObjectObserver*>(this));
        } catch (...) {
            change.Undo();
            throw;
        }
    } catch (const Exception& error) {
        done(mrCancel);
        // When the project change scope has already noted the failure, no second message is shown
        // here.
        if (TProjectChangeScope::FailureNoted())
            return;
        ShowError(error.Message());
        return;
    }
    // A unit without outputs shares its address with others: the sender is
    // the one whose secondary address the legacy register gives.
    FMapping->LinkToSource();
    done(mrOk);
}
