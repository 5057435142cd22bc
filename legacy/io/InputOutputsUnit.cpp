// What the unit asks of its legacy I/O list: points by name and address
// with the captions mappings show, the first pulse count's flags, the set
// point list of the unit page and the I/O sections of the unit's report.
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/io/PulsedIO.h"
#include "legacy/io/Setpoint.h"

#include "foundation/services/Prompt.h"

namespace {

// The caption a mapping shows: a pin shows its input half's.
QString DisplayCaption(TObjectBasic* found)
{
    // The pin is tested first, because a search by address or name returns the whole pin when one
    // of its halves matches. Its input half's caption is shown even when the output half was the
    // one that matched.
    if (const TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(found))
        return pin->GetInput()->GetCaption();
    const TInputOutput* io = TInputOutput::AsInputOutput(found);
    return io ? io->GetCaption() : QString();
}

} // namespace

TObjectBasic* TInputOutputs::FindIOObjectByName(const QString& name) const
{
    return FindIOByName(name);
}

TObjectBasic* TInputOutputs::FindIOObjectByNameAndKind(const QString& name, bool input) const
{
    // FindByIOName returns the pin itself, so `input` decides which half comes back, not the half
    // the name belongs to. The output half's name with `input` true gives the input half. A point
    // that is no pin is returned whatever `input` says.
    TObjectBasic* found = FindByIOName(name);
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(found))
        return input ? static_cast<TObjectBasic*>(pin->GetInput()) : pin->GetOutput();
    return found;
}

QString TInputOutputs::GetDisplayCaptionAtAddress(int address) const
{
    return DisplayCaption(FindByAddress(address));
}

QString TInputOutputs::GetDisplayCaptionOfName(const QString& name) const
{
    return DisplayCaption(FindByIOName(name));
}

TObjectBasic* TInputOutputs::FindPulseCount(int number) const
{
    return FindPulsedInputCount(TIOType::PINCOUNT, number);
}

bool TInputOutputs::GetPulseCountFlags(int number, bool& fastPin, bool& shaftEncoder) const
{
    const TPulsedInputCount* count = FindPulsedInputCount(TIOType::PINCOUNT, number);
    // On false both reference arguments keep the values the caller gave them.
    if (!count)
        return false;
    fastPin = count->GetFastPin();
    shaftEncoder = count->GetShaftEncoder();
    return true;
}

void TInputOutputs::SetPulseCountFlags(int number, bool fastPin, bool setShaftEncoder, bool shaftEncoder)
{
    TPulsedInputCount* count = FindPulsedInputCount(TIOType::PINCOUNT, number);
    if (!count)
        return;
    // Each setter writes the row and passes it to the counts sharing it, but only when its value
    // differs, so a call that changes nothing writes nothing.
    count->SetFastPin(fastPin);
    if (setShaftEncoder)
        count->SetShaftEncoder(shaftEncoder);
}

void TInputOutputs::FillSetpointList(IUnitIOListView& view)
{
    view.SetMultiSelect(true);
    // The rows need the view's other interface; a view without it gets the multiple selection and
    // no rows.
    if (auto* rows = dynamic_cast<ILegacyListView*>(&view))
        FillSetpointsView(*rows);
}

int TInputOutputs::EditSelectedSetpoints(IUnitIOListView& view)
{
    auto* rows = dynamic_cast<ILegacyListView*>(&view);
    QList<TSetpoint*> setpoints;
    // Selected rows whose data is not a set point are skipped. A view that is no ILegacyListView
    // leaves the list empty, which ends below in mrCancel.
    for (int row : view.SelectedRows())
        if (TSetpoint* setpoint = rows ? dynamic_cast<TSetpoint*>(rows->RowData(row)) : nullptr)
            setpoints.append(setpoint);
    const auto& edit = LegacyHost().EditSetpoint;
    // The dialog works on the first set point itself, and its second argument tells it that more
    // than one is selected. A result other than mrOk returns before the others are touched.
    if (setpoints.isEmpty() || !edit || edit(*setpoints.first(), setpoints.size() > 1) != mrOk)
        return mrCancel;
    const TSetpoint* first = setpoints.first();
    // The first set point already holds the new values, so copying starts at the second: with
    // three selected, the second and third take its high and low values.
    for (TSetpoint* setpoint : setpoints.mid(1)) {
        setpoint->SetHighSetpoint(first->GetHighSetpoint());
        setpoint->SetLowSetpoint(first->GetLowSetpoint());
    }
    return mrOk;
}

void TInputOutputs::AddToReport(IUnitReport& report) const
{
    if (auto* sections = dynamic_cast<ILegacyStaticReport*>(&report))
        AddToStaticReport(*sections);
}
