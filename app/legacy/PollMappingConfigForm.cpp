/*
 * Lets the user choose which unit a source unit polls on start-up and through which repeaters, and
 * writes the choice into a mapping. Prepare loads the mapping into the controls and has to run
 * before the dialog is shown. While it is open, a change of the selected unit row updates the
 * address box, the mapping name and the repeater path. Apply reads the controls back, refuses an
 * unusable poll unit before changing anything, and then fills the mapping. A source that is a
 * gateway takes a path of its own, with four repeaters and a poll request in place of the usual
 * last step.
 */
#include "app/legacy/PollMappingConfigForm.h"

#include "app/dialogs/DialogControls.h"
#include "app/legacy/CommsMappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "foundation/services/Prompt.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/mappings/Mapping.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/units/UnitObject.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A null unit counts as no gateway, so callers may ask before a source or poll unit is known.
bool IsGateway(const TUnit* unit)
{
    return unit && TMaps240c::Of(unit);
}

// Serves both the repeater boxes and the poll unit list, so the two offer units by the same rules.
// The source goes in as Exclude to keep a unit from polling or repeating through itself.
TUnitFillFilter PollFilter(const TUnit* source)
{
    TUnitFillFilter filter;
    filter.Exclude = source;
    filter.NoReceiveOnly = true;
    filter.NoUnitsWithoutOutputs = true;
    filter.IOMappingUnits = true;
    return filter;
}

} // namespace

TThePollMappingConfig_Form::TThePollMappingConfig_Form(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("ThePollMappingConfig_Form"));
    setWindowTitle(QStringLiteral("Startup Mapping Configuration (Poll)"));
    auto* column = new QVBoxLayout(this);
    SrcUnitName_Label = AddSourceUnitRow(this, column, 220);
    column->addWidget(new QLabel(QStringLiteral("On Startup Poll"), this));

    PollUnit_GroupBox = NewNamedControl<QGroupBox>("PollUnit_GroupBox", this, QStringLiteral("Poll Unit"));
    auto* pollColumn = new QVBoxLayout(PollUnit_GroupBox);
    PollUnit_ListView = NewNamedControl<TUnitRowsList>("PollUnit_ListView", PollUnit_GroupBox);
    PollUnit_Edit = NewNamedControl<QLineEdit>("PollUnit_Edit", PollUnit_GroupBox);
    pollColumn->addWidget(PollUnit_ListView);
    pollColumn->addWidget(PollUnit_Edit);
    column->addWidget(PollUnit_GroupBox);

    auto* repeaters = NewRepeaterGroup(this, SandF_ComboBox, Label_SandF);
    column->addWidget(repeaters);

    MappingName_Edit = NewNamedControl<QLineEdit>("MappingName_Edit", this);
    // Hidden but in use: it carries the mapping's name from FormShow or the row click to Apply,
    // which stores its text.
    MappingName_Edit->hide();
    AutoName_CheckBox = NewNamedControl<QCheckBox>("AutoName_CheckBox", this, QStringLiteral("Auto Name"));
    AutoName_CheckBox->hide();

    OK_BitBtn = NewOKButton(this, QStringLiteral("Apply"));
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] {
        // Set before the handler runs, because OK_BitBtnClick may lower it to mrCancel. An
        // exception that ApplyInCommand passes on skips done(), so this handler does not close the
        // dialog then.
        FResult = mrOk;
        if (!ApplyInCommand([this] { OK_BitBtnClick(); }))
            FResult = mrCancel;
        done(FResult);
    });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(PollUnit_ListView, &QListWidget::itemSelectionChanged, this, [this] {
        // FormShow selects rows itself; without this guard those changes would overwrite the
        // loaded name and repeaters.
        if (!FLoading)
            PollUnit_ListViewClick();
    });
}

TThePollMappingConfig_Form::~TThePollMappingConfig_Form() = default;

void TThePollMappingConfig_Form::Prepare(TMapping* mapping)
{
    FMapping = mapping;
    FormShow();
}

int TThePollMappingConfig_Form::ShowModal()
{
    return TForm_Base::ShowModal();
}

bool TThePollMappingConfig_Form::SourceIsGateway() const
{
    return IsGateway(FSourceUnit);
}

// Apply looks at the enabled state to decide whether the fifth repeater counts, so it must change
// along with visibility. Hiding also puts the box back to its first entry, so no old choice
// returns when it is shown again.
void TThePollMappingConfig_Form::ShowFifthBox(bool show)
{
    SandF_ComboBox[4]->setVisible(show);
    SandF_ComboBox[4]->setEnabled(show);
    Label_SandF[4]->setVisible(show);
    if (!show)
        SandF_ComboBox[4]->setCurrentIndex(0);
}

void TThePollMappingConfig_Form::FormShow()
{
    FLoading = true;
    FPollUnit = nullptr;
    FSourceUnit = FMapping ? FMapping->GetOwnerUnit() : nullptr;
    SrcUnitName_Label->setText(FSourceUnit ? FSourceUnit->GetUnitName() : QString());
    TUnits* units = MappingDialogUnits();
    // The boxes are filled before any reference is shown, since ShowReference looks for the unit
    // among the entries.
    for (TRepeaterComboBox* box : SandF_ComboBox) {
        box->Clear();
        if (units)
            units->FillUnitCombo(*box, PollFilter(FSourceUnit), true);
    }
    if (FMapping) {
        // Mapping positions count from 1 and boxes from 0, so position 5 is box 4. For a gateway
        // source that position is not read.
        const int shown = SourceIsGateway() ? 4 : 5;
        for (int position = 1; position <= shown; ++position)
            SandF_ComboBox[std::size_t(position - 1)]->ShowReference(FMapping->GetRepeater(position));
    }
    PollUnit_ListView->Clear();
    if (units)
        units->FillUnitListView(*PollUnit_ListView, PollFilter(FSourceUnit), true, false);
    MappingName_Edit->setText(FMapping ? FMapping->GetName() : QString());
    PollUnit_Edit->clear();
    PollUnit_Edit->setReadOnly(true);
    PollUnit_ListView->SelectRow(-1);
    const QString destination = FMapping ? FMapping->GetDestinationUnitRef() : QString();
    // A "#" reference is an address, not a known unit: row 0, the row without a unit, is selected
    // and the edit opened for typing. An ID selects its unit's row; anything else leaves no row
    // selected.
    if (IsHashRef(destination)) {
        PollUnit_Edit->setText(HashRefToAddressText(destination));
        PollUnit_Edit->setReadOnly(false);
        PollUnit_ListView->SelectRow(0);
    } else if (units && IsIDRef(destination) && !IsNoneRef(destination)) {
        if (TUnit* unit = units->FindByID(destination)) {
            const int row = PollUnit_ListView->RowOfUnit(unit);
            PollUnit_ListView->SelectRow(row);
            // A unit the filter kept out of the list has row -1: nothing is selected and FPollUnit
            // stays null, so Apply would refuse until a row is chosen.
            if (row >= 0) {
                FPollUnit = unit;
                PollUnit_Edit->setText(unit->GetUnitName());
            }
        }
    }
    ShowFifthBox(FPollUnit ? !SourceIsGateway() && !IsGateway(FPollUnit) : !SourceIsGateway());
    // Remembers the loaded row so that choosing it again does not replace the stored repeaters
    // with a computed path.
    FPreviousRow = PollUnit_ListView->SelectedRow();
    FLoading = false;
}

void TThePollMappingConfig_Form::PollUnit_ListViewClick()
{
    const int row = PollUnit_ListView->SelectedRow();
    TUnit* unit = row >= 0 ? PollUnit_ListView->RowUnit(row) : nullptr;
    if (row < 0) {
        // No row chosen (Ctrl and a click take it out of the choice): the
        // box names no unit, as Apply finds none.
        PollUnit_Edit->setReadOnly(true);
        PollUnit_Edit->clear();
        FPollUnit = nullptr;
        ShowFifthBox(!SourceIsGateway());
        FPreviousRow = row;
        return;
    }
    if (row == 0 && !unit) {
        PollUnit_Edit->setReadOnly(false);
        PollUnit_Edit->clear();
        FPollUnit = nullptr;
        ShowFifthBox(!SourceIsGateway());
    } else if (unit) {
        PollUnit_Edit->setReadOnly(true);
        PollUnit_Edit->setText(unit->GetUnitName());
        FPollUnit = unit;
        // With a unit chosen, the fifth box needs both ends to have a repeater count other than 4
        // and a source that is no gateway.
        ShowFifthBox(unit->GetRepeaterCount() != 4 && FSourceUnit && FSourceUnit->GetRepeaterCount() != 4 &&
                     !SourceIsGateway());
    }
    // Has to follow the branches above, which set the edit text it uses: a unit named "Pump" gives
    // "Poll on Startup to Pump".
    MappingName_Edit->setText(QStringLiteral("Poll on Startup to ") + PollUnit_Edit->text());
    // The path is looked up only when the choice moves to another unit's row, so repeaters set by
    // hand survive a repeated choice of the same row.
    if (!FLoading && unit && row != FPreviousRow && FSourceUnit) {
        QStringList path;
        bool found = FSourceUnit->GetRepeaterPathTo(unit->GetUnitID(), path);
        if (!found) {
            QStringList back;
            // With no path from source to poll unit, one known the other way is used backwards: a
            // way back through B then A becomes A then B.
            if (unit->GetRepeaterPathTo(FSourceUnit->GetUnitID(), back)) {
                CopyReversedStringArray(back, path);
                found = true;
            }
        }
        // Positions past the end of the path get "-1", so a path of two repeaters sets boxes 1 and
        // 2 and resets 3 to 5. With no path either way, the boxes keep their contents.
        if (found)
            for (int i = 0; i < 5; ++i)
                SandF_ComboBox[std::size_t(i)]->ShowReference(path.value(i, QStringLiteral("-1")));
    }
    FPreviousRow = row;
}

// An empty result means success; otherwise it is the message to show and `reference` is left
// untouched. The edit text counts only for a row without a unit, where "12" becomes "#12".
QString TThePollMappingConfig_Form::ReadPollUnit(QString& reference) const
{
    const int row = PollUnit_ListView->SelectedRow();
    if (row < 0)
        return QStringLiteral("No Unit has been selected.  The mapping has not been saved correctly");
    if (const TUnit* unit = PollUnit_ListView->RowUnit(row)) {
        reference = unit->GetUnitID();
        return {};
    }
    int number = 0;
    if (!IsIntegerText(PollUnit_Edit->text(), &number))
        return QStringLiteral("Invalid Unit Address.");
    reference = QLatin1Char('#') + QString::number(number);
    return {};
}

void TThePollMappingConfig_Form::OK_BitBtnClick()
{
    if (!FMapping || !FSourceUnit)
        return;
    // The poll unit is checked before anything changes: a refused Apply
    // leaves a mapping that stood as it was (with its route's poll on a
    // gateway), and a new one as its caller made it, to go on Cancel.
    QString pollUnit;
    if (const QString refusal = ReadPollUnit(pollUnit); !refusal.isEmpty()) {
        // A refusal throws nothing, so this is how the click handler learns of it. The dialog
        // still closes once the message is dismissed.
        FResult = mrCancel;
        ShowMappingError(refusal);
        return;
    }
    TMapping& mapping = *FMapping;
    mapping.SetKind(TMappingKind::Startup);
    mapping.SetName(MappingName_Edit->text());
    mapping.SetSourceUnit(FSourceUnit->GetUnitID());
    for (int position = 1; position <= 4; ++position)
        mapping.SetRepeater(position, SandF_ComboBox[std::size_t(position - 1)]->ReadReference());
    // The row click can put a repeater into the fifth box while it is disabled; the enabled test
    // stores "-1" in that case.
    if (!SourceIsGateway())
        mapping.SetRepeater5(SandF_ComboBox[4]->isEnabled() ? SandF_ComboBox[4]->ReadReference()
                                                            : QStringLiteral("-1"));
    mapping.SetDestinationUnit(pollUnit);
    if (SourceIsGateway()) {
        if (auto* gatewayMapping = TMap240c::AsMap240c(&mapping))
            gatewayMapping->RequestStartupPoll();
        // A gateway source ends with mrCancel even when the poll was requested. The setters above
        // have already run, so callers must not read mrCancel as an unchanged mapping.
        FResult = mrCancel;
        return;
    }
    // Runs last, on the completed mapping; a refused Apply and a gateway source do not get here.
    RefreshCommsFailMappings(&mapping);
}
