// The block-mapping dialog's side of the 720R-MT image: filling the dialog
// from an entry, checking its entries and storing them.
#include "devices/r720/BlockMaps720RMT.h"

#include "devices/r720/Codes720RM.h"
#include "devices/r720/Unit720RMR.h"
#include "devices/units/UnitClass.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"

namespace {

// Surrounding spaces are allowed because the text is trimmed first. TimeCodeOf trims the same
// fields again before converting them, so what passes here is what gets stored.
bool IsInteger(const QString& text)
{
    qint32 value = 0;
    return TryTextToInt(text.trimmed(), value);
}

// The text goes to the parser untrimmed, unlike in IsInteger. It checks both the delay and the
// seconds fields, which may therefore carry a fraction.
bool IsNumber(const QString& text)
{
    double value = 0;
    return TryGeneralTextToFloat(text, value);
}

// "days hours minutes": integers, seconds a number; the first failing field.
int BadTimeField(const QString& days, const QString& hours, const QString& minutes, const QString& seconds)
{
    // The result indexes the timeFields table in ValidateMappingForm, so the order of the tests
    // and that of the table must stay the same. With bad hours and bad minutes the result is 1,
    // and the message names the hours.
    if (!IsInteger(days))
        return 0;
    if (!IsInteger(hours))
        return 1;
    if (!IsInteger(minutes))
        return 2;
    if (!IsNumber(seconds))
        return 3;
    return -1;
}

// A disabled time is stored as code 0, which FormOf reads back as disabled. An enabled time of
// zero also comes out as 0, so it shows as disabled when the entry is next opened. For example 0
// days, 1 hour, 30 minutes and 0 seconds make 540000 hundredths, stored as 5400 whole seconds
// above the seconds base.
quint16 TimeCodeOf(bool enabled, const QString& days, const QString& hours, const QString& minutes,
                   const QString& seconds)
{
    if (!enabled)
        return 0;
    double s = 0;
    // A failed conversion needs no handling here: ValidateMappingForm has already refused an
    // enabled time whose fields do not read as numbers.
    TryGeneralTextToFloat(seconds, s);
    return PartsToTimeCode(TextToIntDef(days.trimmed(), 0), TextToIntDef(hours.trimmed(), 0),
                           TextToIntDef(minutes.trimmed(), 0), s);
}

void SplitIntoFields(quint16 code, QString& days, QString& hours, QString& minutes, QString& seconds)
{
    int d = 0;
    int h = 0;
    int m = 0;
    double s = 0;
    // SplitTimeCode takes the seconds before the minutes, so s and m stand in that order here,
    // while the form fields run days, hours, minutes, seconds.
    SplitTimeCode(code, d, h, s, m);
    days = QString::number(d);
    hours = QString::number(h);
    minutes = QString::number(m);
    seconds = FloatToGeneralText(s);
}
} // namespace

I720RMTMappingDialog::~I720RMTMappingDialog() = default;

// The seam is a function-local static, built on the first call and shared from then on. This keeps
// it usable by code that runs during static initialisation of other source files.
TSeam<I720RMTMappingDialog*>& MappingDialog720RMTSeam()
{
    static TSeam<I720RMTMappingDialog*> seam;
    return seam;
}

// The result can be null when no dialog has been put into the seam; CheckEntryLimit then refuses
// the request.
I720RMTMappingDialog* MappingDialog720RMT()
{
    return MappingDialog720RMTSeam().Get();
}

// Builds the dialog's values from a stored entry, roughly the reverse of StoreMappingForm. It
// changes nothing in the entry, so a throw from here leaves the entry and its claims as they were.
T720RMTMappingForm TBlockMaps720RMT::FormOf(const TBlockMapEntry720RMT& entry) const
{
    T720RMTMappingForm form;
    form.Name = entry.GetName();
    // The entry holds the count less one, so code 2 shows as 3 transmissions. StoreMappingForm
    // subtracts the one again.
    form.TransmitCount = entry.GetTransmitCountCode() + 1;
    form.Delay = entry.GetDelayText();
    form.TimerEnabled = entry.GetTimerCode() != 0;
    if (form.TimerEnabled)
        SplitIntoFields(entry.GetTimerCode(), form.TimerDays, form.TimerHours, form.TimerMinutes, form.TimerSeconds);
    form.ParalysisEnabled = entry.GetParalysisCode() != 0;
    if (form.ParalysisEnabled)
        SplitIntoFields(entry.GetParalysisCode(), form.ParalysisDays, form.ParalysisHours, form.ParalysisMinutes,
                        form.ParalysisSeconds);
    // A source without an input stops the whole conversion, since a form with a missing row would
    // shift the later inputs on storing. The script kind is taken over only if the source is a set
    // point trigger; otherwise it is 0, which StoreMappingForm writes as no trigger.
    for (int k = 0; k < entry.GetSourceCount(); ++k) {
        if (!entry.HasSourceInput(k))
            throw Exception(QStringLiteral("Invalid Input data encounted"));
        form.Inputs.append({entry.GetSourceRegister(k), entry.IsSetPointTrigger(k) ? entry.GetSetPointKind(k) : 0,
                            entry.GetSourceInvert(k), entry.GetSourceInputCaption(k)});
    }
    form.DestinationUnit = entry.GetDestinationRef();
    const TUnit* destination = entry.DestinationUnit();
    // The order of these cases matters. A block mapping to a unit that takes blocks shows its
    // register number, then comes the text of a gateway's incoming register, then a hash reference
    // turned back into its number. What remains is an output name, and only that case fills
    // DestinationIOName, which ValidateMappingForm uses to tell a named output from a number.
    if (entry.IsBlockMapping() && destination && destination->SupportsBlockMappings())
        form.DestinationIOText = QString::number(entry.GetDestinationRegister());
    else if (entry.IncomingDestination())
        form.DestinationIOText = entry.GetIncomingRegisterText();
    else if (IsHashRef(entry.GetDestinationIO()))
        form.DestinationIOText = QString::number(HashRefToAddress(entry.GetDestinationIO()));
    else
        form.DestinationIOText = form.DestinationIOName = entry.GetDestinationIO();
    // A text that is not a number leaves DestinationAddress at its initial value.
    if (qint32 number = 0; TryTextToInt(form.DestinationIOText, number))
        form.DestinationAddress = number;
    form.Repeaters = entry.GetRepeaterRefs();
    // The option is inferred, not read from the entry: a single source sent as a non-block mapping
    // to a unit that takes blocks is shown as forced. Without this, storing the unchanged form
    // could turn the mapping into a block mapping.
    form.ForceType1 =
        destination && destination->SupportsBlockMappings() && entry.GetSourceCount() == 1 && !entry.IsBlockMapping();
    return form;
}

// Runs the checks in order and stops at the first failure. It also works out Block, StartRegister,
// FinalIOText and LastHopEndpointOnly, which StoreMappingForm relies on, so a form must pass
// through here before it is stored. A refused form may already have some of these changed.
bool TBlockMaps720RMT::ValidateMappingForm(T720RMTMappingForm& form)
{
    static const char* const timeFields[] = {"Days", "Hours", "Minutes", "Seconds"};
    if (const QString fault = ProjectTextFault(QStringLiteral("A mapping name"), form.Name); !fault.isEmpty()) {
        ShowError(fault);
        return false;
    }
    if (!IsNumber(form.Delay)) {
        ShowError(QStringLiteral("Please enter a valid delay time"));
        return false;
    }
    if (form.TimerEnabled) {
        const int bad = BadTimeField(form.TimerDays, form.TimerHours, form.TimerMinutes, form.TimerSeconds);
        if (bad >= 0) {
            ShowError(QStringLiteral("Error in timer ") + QLatin1String(timeFields[bad]) + QStringLiteral(" field"));
            return false;
        }
    }
    if (form.ParalysisEnabled) {
        const int bad =
            BadTimeField(form.ParalysisDays, form.ParalysisHours, form.ParalysisMinutes, form.ParalysisSeconds);
        if (bad >= 0) {
            ShowError(QStringLiteral("Error in Paralysis ") + QLatin1String(timeFields[bad]) +
                      QStringLiteral(" field"));
            return false;
        }
    }
    if (form.Inputs.isEmpty()) {
        ShowError(QStringLiteral("Please add at least one input to the mapping"));
        return false;
    }
    if (form.DestinationIOText.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Please add a destination output to the mapping"));
        return false;
    }
    if (form.DestinationInvalid) {
        ShowError(QStringLiteral("Please select a valid destination unit for the mapping"));
        return false;
    }
    if (form.DestinationUnit.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Please add a destination unit to the mapping"));
        return false;
    }
    const IUnitList* list = GetOwnerUnit().GetUnitList();
    // The unit stays null if there is no unit list, the reference is not a unit ID or the ID is
    // not found. The later checks that need the unit's abilities are then skipped.
    TUnit* destination = list && IsUnitIDRef(form.DestinationUnit) ? list->FindByID(form.DestinationUnit) : nullptr;
    if (destination && !destination->SupportsIOMappings() && form.ForceType1) {
        ShowError(QStringLiteral("Unit '") + destination->GetUnitName() +
                  QStringLiteral("' does not support the 'Force Version 1 protocol' option."));
        return false;
    }
    bool repeatersCanRepeat = true;
    // One known repeater that cannot take blocks rules out a block mapping for the whole path. A
    // reference that finds no unit does not count against it, and an empty path passes.
    for (const QString& reference : form.Repeaters)
        if (TUnit* repeater = list && IsUnitIDRef(reference) ? list->FindByID(reference) : nullptr;
            repeater && !repeater->SupportsBlockMappings())
            repeatersCanRepeat = false;
    const bool blockPossible = repeatersCanRepeat && (!destination || destination->SupportsBlockMappings());
    // A block mapping is the default wherever the path and the destination permit it, even for a
    // single input. Forcing version 1 turns it off, until the question at the end of this method
    // may turn it on again.
    form.Block = !form.ForceType1 && blockPossible;
    // The start register is the dialog's: the output or register chosen in
    // its list, else the number typed.
    const int start = form.DestinationAddress;
    if (destination && destination->SupportsBlockMappings() && form.Block) {
        if (start < 0) {
            ShowError(QStringLiteral("Invalid destination IO Number"));
            return false;
        }
        form.StartRegister = start;
        form.FinalIOText = AddressToHashRef(start);
    } else if (destination && !form.DestinationIOName.isEmpty()) {
        // A named output keeps its name as the final text. CheckMappingDestinations receives that
        // text together with the number of inputs. StartRegister is not set on this path.
        form.FinalIOText = form.DestinationIOName;
        if (!destination->CheckMappingDestinations(form.FinalIOText, int(form.Inputs.size())))
            return false;
    } else {
        if (start < 0) {
            ShowError(QStringLiteral("Invalid destination IO Number"));
            return false;
        }
        form.StartRegister = start;
        form.FinalIOText = AddressToHashRef(start);
        // A single register must be free at a unit that keeps registers for
        // its mappings: one that takes block mappings, or a gateway, whose
        // register is the image location the mapping fills.
        if (destination && !form.Block && (destination->SupportsBlockMappings() || destination->IsType240C()) &&
            !destination->IsValidIORegister(start)) {
            MessageDlg(QStringLiteral("The Selected I/O Register is used or invalid. Make an alternate selection."),
                       TMsgDlgType::mtWarning, mbOK);
            return false;
        }
    }
    // More than one input needs a block mapping, so a known destination and its repeaters must
    // both support it. A forced version 1 mapping with several inputs can still pass here and is
    // settled by the question further down.
    if (destination && form.Inputs.size() > 1) {
        if (!destination->SupportsBlockMappings()) {
            ShowError(QStringLiteral("The destination unit is not able to receive block mappings.\r\n\r\nPlease "
                                     "select only one input or a destination unit capable of receiving block "
                                     "mappings."));
            return false;
        }
        if (!repeatersCanRepeat) {
            ShowError(QStringLiteral("The repeater path contains units unable to repeat block mapping "
                                     "messages.\r\nPlease either split the mapping into a seperate mapping for "
                                     "each input or\r\nuse repeaters capable of forwarding block mappings."));
            return false;
        }
    }
    if (form.RepeaterGap) {
        ShowError(QStringLiteral("There is a gap in the Repeater Path"));
        return false;
    }
    if (form.InvalidRepeater > 0) {
        ShowError(QStringLiteral("Invalid repeater selection for repeater ") + QString::number(form.InvalidRepeater));
        return false;
    }
    // A hidden repeater path is dropped before the repeater limit and the last hop are worked out,
    // so that neither is based on repeaters that will not be stored.
    if (!form.RepeatersVisible)
        form.Repeaters.clear();
    if (destination && !form.Block && destination->IsType240C() &&
        form.Repeaters.size() > destination->GetRepeaterCount()) {
        ShowError(QStringLiteral("Single register mappings to the selected destination unit are restricted to a "
                                 "maximum of ") +
                  QString::number(destination->GetRepeaterCount()) +
                  QStringLiteral(" repeaters\r\n\r\nReduce the number of repeaters"));
        return false;
    }
    // StartRegister and Block must be settled before this call, because the destination judges the
    // range from the start, the number of inputs and the kind of mapping. An empty message from
    // the unit gets a general text in its place.
    if (destination && destination->SupportsBlockMappings()) {
        QString message;
        if (!destination->IsValidMappingRegister(form.StartRegister, int(form.Inputs.size()), form.Block, message)) {
            ShowError(message.isEmpty() ? QStringLiteral("The destination register is outside the valid range")
                                        : message);
            return false;
        }
    }
    // The flag stays true only if neither the last repeater nor the destination speaks against it.
    // A last repeater that cannot be found makes it false; a destination that cannot be found
    // leaves it as it is. StoreMappingForm writes the opposite into timer flag 128.
    form.LastHopEndpointOnly = true;
    if (!form.Repeaters.isEmpty()) {
        const TUnit* last = list ? list->FindByID(form.Repeaters.last()) : nullptr;
        form.LastHopEndpointOnly = last && last->IsMappingEndpointOnly();
    }
    if (destination && !destination->IsMappingEndpointOnly())
        form.LastHopEndpointOnly = false;
    // Several inputs cannot go out as a single register mapping, so agreeing here overrides the
    // option and makes a block. Cancelling refuses the form without storing anything.
    if (form.ForceType1 && blockPossible && form.Inputs.size() > 1) {
        if (MessageDlg(QStringLiteral("'Force Version 1 Protocol' is selected and \r\nthere is more than one input "
                                      "register!\r\n\r\nIngore this selection and continue?\r\n\r\n(A block mapping "
                                      "will be created.)"),
                       TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
            return false;
        form.Block = true;
    }
    return true;
}

// Writes a validated form into the given entry, or into a newly appended one if entry is null.
// References to the old destination must be dealt with first, as the later steps overwrite them.
TBlockMapEntry720RMT* TBlockMaps720RMT::StoreMappingForm(const T720RMTMappingForm& form, TBlockMapEntry720RMT* entry)
{
    bool destinationChanged = true;
    if (entry) {
        // The gateway's incoming mapping of the old entry goes; its name
        // is kept for the new one.
        entry->RemoveGatewayIncomingMapping();
        // Compared before SetDestinationRef replaces the old value. A new entry counts as changed,
        // so its virtual destination is set to 0 as well.
        destinationChanged = entry->GetDestinationRef() != form.DestinationUnit;
    } else {
        entry = Entry(AppendEntry());
    }
    QStringList captions;
    for (const T720RMTMappingInput& input : form.Inputs)
        captions.append(input.Caption);
    // An empty name is replaced by the input captions, so inputs "A" and "B" give "A, B".
    entry->SetName(form.Name.isEmpty() ? captions.join(QStringLiteral(", ")) : form.Name);
    entry->SetSourceCount(int(form.Inputs.size()));
    for (int k = 0; k < form.Inputs.size(); ++k) {
        // The first byte carries the address in its low six bits, with 0x40 for invert and 0x80
        // set throughout: address 5 inverted gives 0xC5. The second byte is 0x03, or 0x0B when a
        // script kind is chosen.
        const T720RMTMappingInput& input = form.Inputs.at(k);
        // The dialog sets all three options of every row.
        entry->SetRegItem(k, 0, quint8(0x80 | (input.Invert ? 0x40 : 0) | (input.Address & 0x3F)));
        entry->SetRegItem(k, 1, quint8(0x03 | (input.ScriptKind != 0 ? 0x08 : 0)));
        entry->SetSetPointKind(k, quint8(input.ScriptKind));
    }
    entry->SetTimerFlag(128, !form.LastHopEndpointOnly);
    entry->SetTimerFlag(64, true);
    entry->SetTimerFlag(32, false);
    entry->SetTimerFlag(16, true);
    double delay = 0;
    TryGeneralTextToFloat(form.Delay, delay);
    // The delay is coded in tenths below about 12.8 seconds and in whole seconds above, so the
    // stored value can differ slightly from the typed one.
    entry->SetDelayByte(SecondsToDebounceByte(delay));
    entry->SetTimerCode(
        TimeCodeOf(form.TimerEnabled, form.TimerDays, form.TimerHours, form.TimerMinutes, form.TimerSeconds));
    entry->SetParalysisCode(TimeCodeOf(form.ParalysisEnabled, form.ParalysisDays, form.ParalysisHours,
                                       form.ParalysisMinutes, form.ParalysisSeconds));
    entry->SetTransmitCountCode(form.TransmitCount - 1);
    entry->SetDestinationRef(form.DestinationUnit);
    entry->SetRepeaterCount(int(form.Repeaters.size()));
    for (int i = 0; i < entry->GetRepeaterCount(); ++i)
        entry->SetRepeaterRef(i, form.Repeaters.at(i));
    entry->SetMapFlag(1, form.Block);
    entry->SetDestinationIO(form.FinalIOText);
    // A named output may leave StartRegister negative; it is stored as 0, since the register is
    // unsigned.
    entry->SetDestinationRegister(quint16(qMax(0, form.StartRegister)));
    // DestinationUnit is asked after SetDestinationRef, so that the flag reflects the new
    // destination and not the old one.
    entry->SetMapFlag(128, form.Block && entry->DestinationUnit() != nullptr);
    if (destinationChanged)
        entry->SetVirtualDestination(0);
    entry->MarkUsage();
    SetModified(true);
    // A gateway (named by its ID or one of its addresses) gives a single
    // register its channel and the address the unit sends to.
    entry->NormaliseRefs();
    entry->CreateGatewayIncomingMapping(form.StartRegister);
    entry->ClaimDestinationRefs();
    entry->NormaliseRefs();
    entry->ShowInListView(false);
    return entry;
}

// Goes beyond the base class's limit check: it runs the dialog, stores the result and saves the
// file. The result is true only after a successful save; a cancel or a failure gives false.
bool TBlockMaps720RMT::CheckEntryLimit(bool adding)
{
    if (!TUserConfig::CheckEntryLimit(adding))
        return false;
    I720RMTMappingDialog* dialog = MappingDialog720RMT();
    if (!dialog)
        return false;
    TBlockMapEntry720RMT* entry = nullptr;
    T720RMTMappingForm form;
    if (!adding) {
        IUserConfigListView* view = GetListView();
        TListItem* row = view ? view->FirstSelectedRow() : nullptr;
        entry = row ? dynamic_cast<TBlockMapEntry720RMT*>(view->RowEntry(row)) : nullptr;
        if (!entry)
            return false;
        // The form is filled before the claims are withdrawn. If FormOf throws on an invalid
        // source, nothing has to be given back.
        form = FormOf(*entry);
        // The entry's claims are withdrawn while it is edited.
        entry->UnmarkUsage();
        entry->WithdrawIncomingMapping();
        entry->ReleaseDestinationRefs();
    }
    // Apply is taken only when the file can take the mapping, so that what
    // the list shows is what the file holds.
    const auto validate = [this](T720RMTMappingForm& f) {
        if (!ValidateMappingForm(f))
            return false;
        try {
            CheckFileTakesImage();
        } catch (const Exception& e) {
            ShowError(e.Message());
            return false;
        }
        return true;
    };
    // The two flags part when saving fails: the entry has then been changed but not stored. Only
    // changed decides whether the old claims are restored.
    bool stored = false;
    bool changed = false;
    try {
        if (dialog->Run(form, validate)) {
            // Read before StoreMappingForm, which sets the modified state itself; a new mapping
            // that is taken back can then restore the earlier state.
            const bool wasModified = IsModified();
            TBlockMapEntry720RMT* made = StoreMappingForm(form, entry);
            changed = true;
            try {
                SaveToFile();
            } catch (const Exception&) {
                // A new mapping the file did not take goes again, with its
                // row and what it claimed.
                if (!entry) {
                    DeleteEntryObject(made);
                    SetModified(wasModified);
                }
                // Passed on so that the outer handler records the failure and stored stays false.
                // An edited entry, unlike a new one, keeps its new values here.
                throw;
            }
            stored = true;
        }
    } catch (const Exception& e) {
        // Inside a command the failure ends it: the command puts the
        // project back and shows it once.
        NoteProjectWriteFailure(e.Message());
    }
    // A cancelled edit gives the entry its claims back.
    if (entry && !changed) {
        entry->MarkUsage();
        entry->RegisterIncomingMapping();
        entry->ClaimDestinationRefs();
    }
    return stored;
}
