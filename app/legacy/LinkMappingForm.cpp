/*
 * Lets the user pick a source unit, then its input or register, and on OK asks that unit to take
 * the matching mapping. FormShow resets the state, lists the units and preselects the one the
 * mapping's remote reference leads to. ChooseUnitRow then sets up the input side in one of three
 * ways: N8 units, 240C units and the rest. FSource, FRegister and the input box carry the choice,
 * which SourceIOText turns into reference text. FSelfSelect and FSelectingRowZero mark selections
 * made by the code, whose signals must not act as user choices. Mapping and Candidates must be set
 * before showing.
 */
#include "app/legacy/LinkMappingForm.h"

#include "app/dialogs/DialogControls.h"
#include "app/legacy/MappingDialogControls.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/services/Prompt.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/RegisterSelection.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/io/InputOutput.h"
#include "legacy/io/InputOutputs.h"
#include "n8model/units/UnitN8Class.h"
#include "n8model/units/UnitsN8.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/ProgramImages.h"
#include "views/tables/RowListModel.h"
#include "views/tree/TreeImages.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

const QString TLinkMapping_Form::SelectRegisterRow = QStringLiteral("Select I/O Register");

namespace {

// The unit picture of the project tree.
constexpr int UnitTreeImage = 2;

// Receives the rows of FillUnitListView and keeps just the units. An entry that is null or not a
// TUnit is dropped, so positions in Units may differ from the positions of the fill.
class TUnitRows : public IUnitRowsFill
{
public:
    void Clear() override { Units.clear(); }
    void AddRow(const QString&, int, TUnitBase* unit) override
    {
        if (auto* legacy = dynamic_cast<TUnit*>(unit))
            Units.append(legacy);
    }
    QList<TUnit*> Units;
};

} // namespace

TLinkMapping_Form::TLinkMapping_Form(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("LinkMapping_Form"));
    setWindowTitle(QStringLiteral("Mapping Linker"));
    resize(520, 380);
    auto* column = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;

    auto* unitGroup = NewNamedControl<QGroupBox>("GroupBox_SourceUnit", this, QStringLiteral("Source Unit"));
    auto* unitColumn = new QVBoxLayout(unitGroup);
    SourceUnit_ListView = NewNamedControl<QListWidget>("SourceUnit_ListView", unitGroup);
    SourceUnit_ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    SourceUnit_ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    unitColumn->addWidget(SourceUnit_ListView, 1);
    unitColumn->addWidget(new QLabel(QStringLiteral("Source Unit"), unitGroup));
    SourceUnit_Edit = NewNamedControl<QLineEdit>("SourceUnit_Edit", unitGroup);
    SourceUnit_Edit->setReadOnly(true);
    unitColumn->addWidget(SourceUnit_Edit);
    groups->addWidget(unitGroup, 1);

    auto* ioGroup = NewNamedControl<QGroupBox>("GroupBox_SourceIO", this, QStringLiteral("Source IO"));
    auto* ioColumn = new QVBoxLayout(ioGroup);
    SourceInput_ListView = new TRowListView(ioGroup, 1);
    SourceInput_ListView->setObjectName(QStringLiteral("SourceInput_ListView"));
    SourceInput_ListView->setHeaderHidden(true);
    SourceInput_ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ioColumn->addWidget(SourceInput_ListView, 1);
    ioColumn->addWidget(new QLabel(QStringLiteral("Source Input"), ioGroup));
    auto* inputRow = new QHBoxLayout;
    SourceInput_Edit = NewNamedControl<QLineEdit>("SourceInput_Edit", ioGroup);
    SourceInput_Edit->setReadOnly(true);
    inputRow->addWidget(SourceInput_Edit, 1);
    OrigImage_SpeedButton = NewNamedControl<QPushButton>("OrigImage_SpeedButton", ioGroup, QStringLiteral("..."));
    // An auto-default button in a dialog can take the Enter key when it has focus; turning that
    // off keeps Enter from opening the picker.
    OrigImage_SpeedButton->setAutoDefault(false);
    OrigImage_SpeedButton->setFixedWidth(32);
    inputRow->addWidget(OrigImage_SpeedButton);
    ioColumn->addLayout(inputRow);
    groups->addWidget(ioGroup, 1);
    column->addLayout(groups, 1);

    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);

    // Both lists follow every move of their row, by click, key or drag; the
    // boxes under them show what OK takes.
    connect(SourceUnit_ListView, &QListWidget::currentRowChanged, this, [this](int row) {
        // setCurrentRow emits this signal too. Without the test, a row set by the dialog would be
        // treated as a user's change and could be refused with a warning.
        if (!FSelfSelect)
            SourceUnit_ListViewClick(row);
    });
    connect(SourceInput_ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The event filter clears this flag on a mouse press and a selection change sets it. A
        // click that moves the selection is thus handled here once, and the clicked handler below
        // acts only when the press left the selection as it was.
        FInputMovedSincePress = true;
        const QList<int> selected = SourceInput_ListView->Model()->SelectedRows();
        SourceInput_ListViewClick(selected.isEmpty() ? -1 : selected.first());
    });
    // A click on the row already chosen acts as a click does (the register
    // picker row opens the picker again).
    SourceInput_ListView->viewport()->installEventFilter(this);
    connect(SourceInput_ListView, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (!FInputMovedSincePress)
            SourceInput_ListViewClick(index.row());
    });
    connect(OrigImage_SpeedButton, &QPushButton::clicked, this, [this] { OrigImage_SpeedButtonClick(); });
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TLinkMapping_Form::~TLinkMapping_Form() = default;

// Prefers the list that the gateway itself belongs to and falls back to the global unit list when
// there is no gateway or its list is not a TUnits.
TUnits* TLinkMapping_Form::Units() const
{
    if (FGateway)
        if (TUnits* units = TUnits::AsUnits(FGateway->GetUnitList()))
            return units;
    return TUnits::AsUnits(TheUnitList());
}

bool TLinkMapping_Form::IsN8(const TUnit* unit) const
{
    return dynamic_cast<const TUnitN8Class*>(unit) != nullptr;
}

bool TLinkMapping_Form::eventFilter(QObject* watched, QEvent* event)
{
    // Only notes the press and passes the event on, so the list still does its own selection
    // handling afterwards.
    if (SourceInput_ListView && watched == SourceInput_ListView->viewport() &&
        event->type() == QEvent::MouseButtonPress)
        FInputMovedSincePress = false;
    return TForm_Base::eventFilter(watched, event);
}

void TLinkMapping_Form::showEvent(QShowEvent* event)
{
    TForm_Base::showEvent(event);
    FormShow();
}

// Stops at the first gap instead of skipping it, since a later repeater cannot be reached without
// the one before. For example, "A", "B", "", "D" gives "A", "B"; entries after the fourth are
// ignored.
QStringList TLinkMapping_Form::RepeaterPath(const QStringList& repeaters)
{
    QStringList path;
    for (int i = 0; i < repeaters.size() && i < 4; ++i) {
        if (IsNoneUnitRef(repeaters.at(i)) || repeaters.at(i).trimmed().isEmpty())
            break;
        path.append(repeaters.at(i));
    }
    return path;
}

void TLinkMapping_Form::ListUnits(const QList<TUnit*>& units)
{
    // Kept in step with the list widget: row n shows FListed.at(n), which is how ChooseUnitRow
    // gets from a row back to a unit.
    FListed = units;
    // Filled by the dialog: no row is the user's choice.
    FSelfSelect = true;
    SourceUnit_ListView->clear();
    const QIcon icon(TreeImages().value(UnitTreeImage));
    for (TUnit* unit : units)
        new QListWidgetItem(icon, unit->GetUnitName(), SourceUnit_ListView);
    FSelfSelect = false;
    FPreviousRow = -1;
}

void TLinkMapping_Form::ListUnitsForGateway(TUnits& units, const std::function<bool(const TUnit&)>& ofClass)
{
    TUnitFillFilter filter;
    // The gateway receives the mapping, so it is not offered as its own source.
    filter.Exclude = FGateway;
    filter.NoReceiveOnly = true;
    filter.IOMappingUnits = true;
    TUnitRows rows;
    units.FillUnitListView(rows, filter, false, false, ofClass);
    ListUnits(rows.Units);
}

// Runs on every show and first drops whatever an earlier use left behind. With no mapping or no
// unit list it returns with no source chosen, and OK then refuses.
void TLinkMapping_Form::FormShow()
{
    FRegister = -1;
    FMayChangeUnit = false;
    SourceUnit_Edit->clear();
    SourceInput_Edit->clear();
    FSource = nullptr;
    FDescriptions.clear();
    SourceInput_ListView->Model()->Clear();
    // Has to be set before Units() is called on the next line, and before the unit fill, as both
    // read FGateway.
    FGateway = Mapping ? &Mapping->GetMaps().GetUnit() : nullptr;
    TUnits* units = Units();
    if (!Mapping || !units)
        return;
    // Without candidates the whole list is shown for information and the user's row changes are
    // locked; with candidates only those are listed and the user may move among them.
    if (Candidates.isEmpty()) {
        ListUnitsForGateway(*units);
        SourceInput_ListView->setEnabled(true);
    } else {
        ListUnits(Candidates);
        SourceInput_ListView->setEnabled(false);
        FMayChangeUnit = true;
    }
    const QString remoteRef = Mapping->GetRemote() ? Mapping->GetRemote()->Row().REMOTEADDR : QString();
    TUnit* found = units->FindByRef(remoteRef);
    // A found unit that has no outputs and is not an N8 is not simply preselected: either the user
    // chooses among units of its kind, or the source is worked out from the mapping's output
    // offset.
    if (found && !IsN8(found) && found->HasNoOutputs()) {
        if (dynamic_cast<const TUnit720RMT*>(found) || found->IsModel720K()) {
            const std::type_info& kind = typeid(*found);
            // Comparing typeid admits units of exactly the same class, not of derived ones.
            // Capturing the reference is sound because type_info objects last until the program
            // ends.
            ListUnitsForGateway(*units, [&kind](const TUnit& unit) { return typeid(unit) == kind; });
            FMayChangeUnit = true;
        } else {
            // Passed in as the found unit and read back on success, when it names the unit to
            // preselect. The offset text is used only in the message for a failure.
            TUnit* source = found;
            QString offset;
            if (Mapping->FindOffsetSourceUnit(source, offset)) {
                found = source;
            } else {
                MessageDlg(QStringLiteral("The unknown mapping indicates a source unit that uses an Output Offset "
                                          "of ") +
                               offset + QStringLiteral(".") + QStringLiteral("\n\r") +
                               QStringLiteral("However no such unit exists. The unit must exist to link the mapping."),
                           TMsgDlgType::mtWarning, mbOK);
                // An empty list leaves FSource null, so OK cannot link anything after this
                // warning.
                ListUnits({});
                found = nullptr;
            }
        }
    }
    // Comes last because the branches above may have refilled the list or replaced the unit, and
    // the row is looked up in the final FListed.
    if (found)
        SelectUnitRow(found);
}

void TLinkMapping_Form::SelectUnitRow(TUnit* unit)
{
    // A unit that is not listed gives -1, which clears the current row and makes ChooseUnitRow
    // drop the source.
    const int row = int(FListed.indexOf(unit));
    FSelfSelect = true;
    SourceUnit_ListView->setCurrentRow(row);
    FSelfSelect = false;
    // Called directly because the guarded signal does nothing; this also lets the dialog choose a
    // row while the user's changes are locked.
    ChooseUnitRow(row);
}

void TLinkMapping_Form::SourceUnit_ListViewClick(int row)
{
    // When changes are locked, the row is put back under the guard before the message appears.
    // Unguarded, putting it back would enter this method again and warn once more.
    if (!FSelfSelect && !FMayChangeUnit) {
        FSelfSelect = true;
        SourceUnit_ListView->setCurrentRow(FPreviousRow);
        FSelfSelect = false;
        MessageDlg(QStringLiteral("You cannot change the source unit here. Instead, delete the unknown mapping, and "
                                  "add a new mapping."),
                   TMsgDlgType::mtWarning, mbOK);
        return;
    }
    ChooseUnitRow(row);
}

void TLinkMapping_Form::ChooseUnitRow(int row)
{
    // Everything taken from the former unit is wiped before the new one is set. A register left in
    // FRegister would otherwise be read by SourceIOText as a register of the new unit.
    SourceInput_Edit->clear();
    SourceInput_ListView->Model()->Clear();
    FDescriptions.clear();
    FRegister = -1;
    FSource = row >= 0 && row < FListed.size() ? FListed.at(row) : nullptr;
    // The row that a refused change returns to.
    FPreviousRow = row;
    if (!FSource) {
        SourceUnit_Edit->clear();
        return;
    }
    if (IsN8(FSource)) {
        ShowRegisters(*FSource);
        return;
    }
    SourceUnit_Edit->setText(FSource->GetUnitName());
    // For a 240C unit the input list stays empty and disabled. The picker button writes the
    // register into the input box, and that text is what OK reads.
    if (FSource->IsType240C()) {
        SourceInput_ListView->setEnabled(false);
        OrigImage_SpeedButton->show();
        OrigImage_SpeedButton->raise();
        return;
    }
    SourceInput_ListView->setEnabled(true);
    // The fill also attaches the data that SourceIOText later takes from the selected row, so the
    // captions alone are not enough.
    if (TInputOutputs* io = TInputOutputs::AsInputOutputs(FSource->GetInputOutputs()))
        io->FillInputsView(*SourceInput_ListView->Model());
    OrigImage_SpeedButton->hide();
}

void TLinkMapping_Form::ShowRegisters(TUnit& unit)
{
    SourceUnit_Edit->setText(unit.GetUnitName());
    TRowListModel& rows = *SourceInput_ListView->Model();
    rows.Clear();
    rows.AddRow(nullptr, SelectRegisterRow, -1);
    // Offset between list rows and FDescriptions: row 0 is the picker row, so row 3 belongs to
    // description 2.
    FLeadingRows = 1;
    FDescriptions = unit.GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigIn, TIOTypeBroad::tIOB_AnalogueIn,
                                                       TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_AnalogueOut});
    // A register without a name is shown by its number, and one with a usage count above zero gets
    // the in-use form of its picture.
    for (const TIORegisterDescription& description : FDescriptions)
        rows.AddRow(nullptr, description.Name.isEmpty() ? QString::number(description.Register) : description.Name,
                    DrawIOTypeImage(description.IOType, description.UsageCount > 0));
    SelectRegisterRowOf(FRegister);
    OrigImage_SpeedButton->show();
}

void TLinkMapping_Form::SelectRegisterRowOf(int number)
{
    // Row 0 is the fallback for no register (-1) or one that is not listed. With registers 10, 11
    // and 12 listed, number 11 matches at i = 1 and selects row 2.
    int row = 0;
    for (int i = 0; i < FDescriptions.size(); ++i)
        if (FDescriptions.at(i).Register == number && number >= 0)
            row = i + FLeadingRows;
    // Selecting row 0 raises the same signal as a user's choice, which for an N8 unit opens the
    // picker. The flag keeps this method, itself called when the picker closes, from opening it
    // again.
    FSelectingRowZero = true;
    SourceInput_ListView->Model()->SelectAndShow(row);
    SourceInput_ListView->setCurrentIndex(SourceInput_ListView->Model()->index(row, 0));
    FSelectingRowZero = false;
}

void TLinkMapping_Form::SourceInput_ListViewClick(int row)
{
    if (FSelectingRowZero)
        return;
    TRowListModel& rows = *SourceInput_ListView->Model();
    if (row < 0) {
        // No input chosen: the box says so (a register picked for an N8
        // unit stays, as OK takes it).
        if (!FSource || (!IsN8(FSource) && !FSource->IsType240C()))
            SourceInput_Edit->clear();
        return;
    }
    if (FSource && IsN8(FSource)) {
        // The picker row is an action, not a value: it leaves FRegister to
        // OrigImage_SpeedButtonClick.
        if (row == 0) {
            OrigImage_SpeedButtonClick();
            return;
        }
        const int index = row - FLeadingRows;
        if (index >= 0 && index < FDescriptions.size()) {
            SourceInput_Edit->setText(rows.Caption(row));
            FRegister = FDescriptions.at(index).Register;
        }
        return;
    }
    // For other units the box is display only; OK takes the data of the selected row.
    if (row < rows.Count())
        SourceInput_Edit->setText(rows.Caption(row));
}

void TLinkMapping_Form::OrigImage_SpeedButtonClick()
{
    if (!FSource)
        return;
    if (IsN8(FSource)) {
        // Gives the picker a starting register: the one already taken, else that of the
        // highlighted row, else -1. The same variable holds the picked number afterwards.
        int number = FRegister;
        const QList<int> selected = SourceInput_ListView->Model()->SelectedRows();
        const int index = selected.isEmpty() ? -1 : selected.first() - FLeadingRows;
        if (number < 0 && index >= 0 && index < FDescriptions.size())
            number = FDescriptions.at(index).Register;
        if (FSource->SelectDestinationIO(this, 0, number) == mrOk) {
            FRegister = number;
            QString text;
            for (const TIORegisterDescription& description : FDescriptions)
                if (description.Register == number)
                    text = description.Name;
            // The picker may return a register that the list does not contain. The box then shows
            // the bare number, and the row selection falls back to row 0 while FRegister keeps the
            // choice.
            SourceInput_Edit->setText(text.isEmpty() ? QString::number(number) : text);
        } else if (FRegister < 0) {
            SourceInput_Edit->clear();
        }
        // Also runs after a cancelled picker, moving the highlight from the picker row back to the
        // register still held, if it is listed.
        SelectRegisterRowOf(FRegister);
        return;
    }
    if (TMaps240c* image = TMaps240c::AsMaps240c(FSource->GetMaps())) {
        // Works on a copy, so the box keeps its former text unless the check succeeds.
        QString text = SourceInput_Edit->text();
        if (image->CheckRegisterControl(text, 1, ruRadioOutput))
            SourceInput_Edit->setText(text);
    }
}

// Builds the text that names the source input for ValidateMappingSource. An empty result means
// that nothing usable is chosen, and OK then warns instead of linking.
QString TLinkMapping_Form::SourceIOText() const
{
    if (!FSource)
        return {};
    const QList<int> selected = SourceInput_ListView->Model()->SelectedRows();
    const int row = selected.isEmpty() ? -1 : selected.first();
    if (IsN8(FSource)) {
        const int index = row - FLeadingRows;
        // A register held in FRegister, from the list or the picker, takes precedence over the
        // highlighted row. Only without one is the row used, by the name of its owner if there is
        // one, else by its register address.
        if (FRegister < 0 && index >= 0 && index < FDescriptions.size()) {
            const TIORegisterDescription& description = FDescriptions.at(index);
            if (auto* object = dynamic_cast<TObjectBasic*>(description.Owner)) {
                const QString name = InputOutputIOName(object);
                if (!name.isEmpty())
                    return name;
            }
            return AddressToHashRef(description.Register);
        }
        return FRegister >= 0 ? AddressToHashRef(FRegister) : QString();
    }
    if (FSource->IsType240C()) {
        // Text that yields a negative number gives an empty result, so OK rejects it as it does a
        // missing input.
        const int number = TMaps240c::NumberOfText(SourceInput_Edit->text());
        return number >= 0 ? AddressToHashRef(number) : QString();
    }
    if (row < 0)
        return {};
    return InputOutputIOName(SourceInput_ListView->Model()->RowData(row));
}

void TLinkMapping_Form::OK_BitBtnClick()
{
    // A selected row is necessary but not sufficient. For an N8 unit the picker row counts here,
    // yet with FRegister at -1 its index is 0 - 1 = -1 and SourceIOText returns empty, which the
    // second check catches.
    const bool hasRow = !SourceInput_ListView->Model()->SelectedRows().isEmpty();
    const bool gatewaySource = FSource && FSource->IsType240C();
    const QString invalid = QStringLiteral("Please select a valid Source Unit and Source Input.");
    if (!Mapping || !FSource || !(hasRow || (gatewaySource && !SourceInput_Edit->text().trimmed().isEmpty()))) {
        MessageDlg(invalid, TMsgDlgType::mtWarning, mbOK);
        return;
    }
    const QString sourceIO = SourceIOText();
    if (sourceIO.isEmpty()) {
        MessageDlg(invalid, TMsgDlgType::mtWarning, mbOK);
        return;
    }
    const TRmts240cRecord route = TMaps240c::RouteOfMapping(*Mapping);
    // The gateway mapping's four route fields become the path, cut at the first empty one, so the
    // new mapping follows the same repeaters.
    const QStringList path = RepeaterPath({route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4});
    // OK when the source unit took its mapping: a mapping of its list, or
    // (a 720R-MT keeps its mappings in its block-mapping image) one it now
    // sends over the gateway mapping's route. What the source unit refuses
    // is shown as the program shows a command's error, after the dialog has
    // taken its OK result; a unit that takes no such mapping leaves the
    // gateway's mapping unlinked (Cancel).
    bool added = false;
    try {
        // The two overloads take the same facts in a different order. For other units IsSentBy is
        // asked only after ValidateMappingSource has returned null, because it has to see what
        // that call did to the unit.
        if (auto* n8 = dynamic_cast<TUnitN8*>(FSource))
            added = n8->ValidateMappingSource(sourceIO, FGateway->GetUnitID(), Mapping->GetRemoteIO(), path) != nullptr;
        else
            added = FSource->ValidateMappingSource(sourceIO, path, true, Mapping->GetRemoteIO(), FGateway->GetUnitID(),
                                                   false) != nullptr ||
                    Mapping->IsSentBy(*FSource);
    } catch (const Exception& error) {
        // Inside a command the failure ends it: the command puts back what
        // the unit began and shows the message once.
        if (LeaveFailedApplyToCommand(error)) {
            done(mrCancel);
            return;
        }
        done(mrOk);
        ShowError(error.Message());
        return;
    }
    done(added ? mrOk : mrCancel);
}
