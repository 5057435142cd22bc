/*
 * Holds the points of one unit in a single owned list and runs the work that concerns them
 * together: making them from the unit type's capabilities, copying and deleting their rows,
 * programming and loading them, filling the list views, and answering searches, reports and error
 * checks. An item is either a plain point or a digital I/O pin, which is no point itself but holds
 * an input half and an output half; most walks therefore test for both families. CreateAllIO sets
 * the list order, which the views follow and which decides between several matches, since the
 * finders answer the first one.
 */
#include "legacy/io/InputOutputs.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/AnalogueInput.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/PulsedIO.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/Setpoint.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <QScopeGuard>

#include <type_traits>

namespace {

// The four types that CreateAllIO adds beside an on point when the unit type has Off_Update.
// GetRegisterDescriptions uses the test to leave them out.
bool IsOffPoint(TIOType type)
{
    return type == TIOType::DINOFF || type == TIOType::LOWVOLTSOFF || type == TIOType::MAINSOFF ||
           type == TIOType::SETPOINTOFF;
}

// A supply input's capability is its caption, or "0" when the type lacks
// it; one the settings never gave (a type whose reading stopped before it)
// is no input either, so that no point and row is made for it.
bool HasSupplyInput(const QString& capability)
{
    return !capability.isEmpty() && capability != QLatin1String("0");
}

} // namespace

TInputOutputs::TInputOutputs(TUnit& unit) : FUnit(unit) {}

TInputOutputs::~TInputOutputs() = default;

// Two steps, because the points take the list as their owner while they are made. If making one
// throws, the local pointer frees the list with the points added so far.
std::unique_ptr<TInputOutputs> TInputOutputs::Create(TUnit& unit, bool newUnit)
{
    auto list = std::make_unique<TInputOutputs>(unit);
    list->CreateAllIO(newUnit);
    return list;
}

std::unique_ptr<TInputOutputs> TInputOutputs::CreateEmpty(TUnit& unit)
{
    return std::make_unique<TInputOutputs>(unit);
}

TInputOutputs* TInputOutputs::AsInputOutputs(ILegacyIOList* list)
{
    return dynamic_cast<TInputOutputs*>(list);
}

// Answers null for a null unit and for a unit whose I/O list is of another class, so callers must
// test the result.
TInputOutputs* InputOutputsOf(const TUnit* unit)
{
    return unit ? TInputOutputs::AsInputOutputs(unit->GetInputOutputs()) : nullptr;
}

// Takes ownership; a null item is dropped, which lets the walks below use the list's entries
// without a null test.
void TInputOutputs::Add(std::unique_ptr<TObjectBasic> item)
{
    if (item)
        FItems.push_back(std::move(item));
}

// Visits, in list order, the items that are of class T or derived from it. It looks at the items
// alone: the halves of a pin are not reached, so ForEach<TDigitalInput> passes over a pin's input.
// Use ForEachPoint where the halves count too.
template <class T, class F> void TInputOutputs::ForEach(F&& visit) const
{
    for (const auto& item : FItems)
        if (T* object = dynamic_cast<T*>(item.get()))
            visit(object);
}

// Visits the plain points and both halves of each pin, input before output, so a pin calls the
// visitor twice.
template <class F> void TInputOutputs::ForEachPoint(F&& visit) const
{
    for (const auto& item : FItems) {
        if (TInputOutput* io = TInputOutput::AsInputOutput(item.get())) {
            visit(io);
        } else if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get())) {
            visit(pin->GetInput());
            visit(pin->GetOutput());
        }
    }
}

// Class, type and number must all match, because several types share a class: DIN 1, DINOFF 1 and
// MAINS 1 are all TDigitalInput objects with number 1. Pin halves are not searched here;
// FindDioInput and FindDioOutput do that.
template <class T> T* TInputOutputs::FindOfClass(TIOType type, int number) const
{
    for (const auto& item : FItems)
        if (T* object = dynamic_cast<T*>(item.get());
            object && object->GetIOType() == type && object->GetNumber() == number)
            return object;
    return nullptr;
}

// ---- Creating every point -----------------------------------------------------------------------

void TInputOutputs::CreateAllIO(bool newUnit)
{
    // The order of the blocks is the order of the list, and so of the rows in the views. Numbers
    // start at 1, and a count of 0 adds no point. Supply inputs exist at most once per kind and
    // get number 1.
    const TUnitTypeCapabilities& c = FUnit.Capabilities();
    TProgress& progress = TheProgress();
    const auto step = [&progress](const QString& text) { progress.SetSubText(text); };

    step(QStringLiteral("Creating Analogue Inputs"));
    for (int n = 1; n <= c.Num_Ain; ++n)
        Add(TAnalogueInput::New(this, TIOType::AIN, n, newUnit));
    if (HasSupplyInput(c.Solar)) {
        step(QStringLiteral("Creating Solar Inputs"));
        Add(TAnalogueInput::New(this, TIOType::SOLAR, 1, newUnit));
    }
    if (HasSupplyInput(c.Batt_Volts)) {
        step(QStringLiteral("Creating Battery Voltage Inputs"));
        Add(TAnalogueInput::New(this, TIOType::BATTVS, 1, newUnit));
    }
    step(QStringLiteral("Creating Analogue Outputs"));
    for (int n = 1; n <= c.Num_Aot; ++n)
        Add(TAnalogueOutput::New(this, n, newUnit));
    step(QStringLiteral("Creating Digital Inputs"));
    for (int n = 1; n <= c.Num_Din; ++n) {
        Add(TDigitalInput::New(this, TIOType::DIN, n, newUnit));
        // The off point follows its on point directly, so with Off_Update two inputs give DIN 1,
        // DINOFF 1, DIN 2, DINOFF 2.
        if (c.Off_Update)
            Add(TDigitalInput::New(this, TIOType::DINOFF, n, newUnit));
    }
    step(QStringLiteral("Creating Inverse Digital Inputs"));
    for (int n = 1; n <= c.Num_Din_Inv; ++n)
        Add(TDigitalInput::New(this, TIOType::DININV, n, newUnit));
    if (HasSupplyInput(c.Mains)) {
        step(QStringLiteral("Creating Mains Fail Inputs"));
        Add(TDigitalInput::New(this, TIOType::MAINS, 1, newUnit));
        if (c.Off_Update)
            Add(TDigitalInput::New(this, TIOType::MAINSOFF, 1, newUnit));
    }
    if (HasSupplyInput(c.Batt_Low)) {
        step(QStringLiteral("Creating Battery Low Inputs"));
        Add(TDigitalInput::New(this, TIOType::LOWVOLTS, 1, newUnit));
        if (c.Off_Update)
            Add(TDigitalInput::New(this, TIOType::LOWVOLTSOFF, 1, newUnit));
    }
    step(QStringLiteral("Creating Digital Outputs"));
    for (int n = 1; n <= c.Num_Dot; ++n)
        Add(TDigitalOutput::New(this, TIOType::DOT, n, newUnit));
    step(QStringLiteral("Creating Digital Inputs/Outputs"));
    for (int n = 1; n <= c.Num_Dio; ++n)
        Add(TDigitalInputOutput::New(this, n, newUnit));
    step(QStringLiteral("Creating Setpoints"));
    for (int n = 1; n <= c.NumbSetPoints; ++n) {
        Add(TSetpoint::New(this, TIOType::SETPOINT, n, newUnit));
        if (c.Off_Update)
            Add(TSetpoint::New(this, TIOType::SETPOINTOFF, n, newUnit));
    }
    step(QStringLiteral("Creating Pulsed Outputs"));
    for (int n = 1; n <= c.Num_Pot; ++n)
        Add(TPulsedOutput::New(this, n, newUnit));
    step(QStringLiteral("Creating Pulsed Inputs"));
    for (int n = 1; n <= c.Num_Pin; ++n)
        Add(TPulsedInputCount::New(this, n, newUnit));
    // The rate of a pulse input shares the count's row.
    // A pin whose key the type's settings lack gets no rate, and the damage
    // is shown; a rate row the tables refuse ends the command.
    for (int n = 1; n <= c.Num_Pin; ++n) {
        // Stays false when the read below throws, so a damaged setting costs this one rate and the
        // loop goes on with the next pin. For n = 2 the key is "Pin_2_Rate".
        bool hasRate = false;
        try {
            const QString key = QStringLiteral("Pin_") + QString::number(n) + QStringLiteral("_Rate");
            hasRate = NumberTextToBool(ReadRequiredTypeText(key, FUnit.GetModelCode()));
        } catch (const EConfigDBException& e) {
            ShowError(e.Message());
        }
        if (!hasRate)
            continue;
        // Needs the counts to be in the list already, which is why the rates have a loop of their
        // own after them. Without a count the rate is given an empty row ID.
        const TPulsedInputCount* count = FindPulsedInputCount(TIOType::PINCOUNT, n);
        Add(TPulsedInputRate::New(this, count ? count->GetRowID() : QString(), n, newUnit));
    }
}

// ---- Rows ------------------------------------------------------------------------------------

void TInputOutputs::DeleteAll()
{
    // Works from the back, and lets each item delete its rows before it is freed, since the item
    // is what knows them. The list is empty afterwards, and pointers to its points are no longer
    // valid.
    while (!FItems.empty()) {
        TObjectBasic* item = FItems.back().get();
        if (TInputOutput* io = TInputOutput::AsInputOutput(item))
            io->DeleteRecords();
        else if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item))
            pin->DeleteRecords();
        FItems.pop_back();
    }
    // Rows that no point read: a second row of one point that an older copy
    // wrote, the rows of outputs that once shared one row.
    const QString unitID = FUnit.GetUnitID();
    // With an empty ID the sweep would go for rows whose unit field is empty, which belong to no
    // particular unit.
    if (unitID.isEmpty())
        return;
    // Removes by the unit field rather than by row ID, so it also reaches rows that no item of the
    // list held. A table that is not there is passed over.
    const auto sweep = [&unitID](TCustomDB* table, int unitField) {
        if (table)
            table->DeleteLiveRowsWhere(unitField, unitID);
    };
    sweep(UpdateTimesDB(), TUpdateTimesDB::fUNIT);
    sweep(SensitivitysDB(), TSensitivitysDB::fUNIT);
    sweep(PulsedInputsDB(), TPulsedInputsDB::fUNIT);
    sweep(SetpointsDB(), TSetpointsDB::fUNIT);
    sweep(DigitalInputOutputDB(), TDigitalInputOutputDB::fUNIT);
    sweep(PulsedOutputsDB(), TPulsedOutputsDB::fUNIT);
}

// Opens the set of claimed row IDs for the time of this one copy. While it exists, ClaimRowCopy
// answers true once for each row ID, which keeps a row shared by two points from being copied
// twice.
void TInputOutputs::CopyToUnit(const QString& unitID)
{
    FCopiedRows.emplace();
    // The guard closes the set on every way out, an exception included. Left open, it would make a
    // later copy's caller see rows as already claimed outside a run.
    const auto done = qScopeGuard([this] { FCopiedRows.reset(); });
    for (const auto& item : FItems) {
        if (TInputOutput* io = TInputOutput::AsInputOutput(item.get()))
            io->CopyToUnit(unitID);
        else if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get()))
            pin->CopyToUnit(unitID);
    }
}

// The first caller with a row ID gets true and the ID is noted; later callers with the same ID get
// false. If a pulse count and its rate both hold row "A", the count comes first in the list and
// claims it, and the rate is refused. Asking changes the state, so a point should ask once per
// row. An empty ID is never noted and answers true, as does a call outside a copy.
bool TInputOutputs::ClaimRowCopy(const QString& rowID)
{
    if (!FCopiedRows || rowID.isEmpty())
        return true;
    if (FCopiedRows->contains(rowID))
        return false;
    FCopiedRows->insert(rowID);
    return true;
}

// Brings the other update times in memory that were read from the same row into line with the
// given one, pin halves included. The row itself is not written here.
void TInputOutputs::ShareUpdateTime(const TUpdateTime& time) const
{
    // Times without a row all have the same empty ID; without this test they would count as
    // sharing one row and overwrite each other.
    if (time.GetRowID().isEmpty())
        return;
    ForEachPoint([&time](TInputOutput* point) {
        TUpdateTime* other = point ? point->GetUpdateTime() : nullptr;
        // The given time is left out by address, not by ID, because its own ID matches too.
        if (other && other != &time && other->GetRowID() == time.GetRowID())
            other->Assign(time);
    });
}

// Answers the other counts that hold the same row, never the count passed in. The pointers belong
// to the list and last only as long as its items. A count without a row shares with nobody, so the
// result is empty.
std::vector<TPulsedInputCount*> TInputOutputs::CountsSharingRow(const TPulsedInputCount& count) const
{
    std::vector<TPulsedInputCount*> counts;
    if (count.GetRowID().isEmpty())
        return counts;
    ForEach<TPulsedInputCount>([&](TPulsedInputCount* other) {
        if (other != &count && other->GetRowID() == count.GetRowID())
            counts.push_back(other);
    });
    return counts;
}

// Runs outside the claim set of CopyToUnit, so ClaimRowCopy answers true throughout, even for rows
// that two points share.
void TInputOutputs::CopyFromUnit(const QString& unitID)
{
    for (const auto& item : FItems) {
        if (TInputOutput* io = TInputOutput::AsInputOutput(item.get()))
            io->CopyFromUnit(unitID);
        else if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get()))
            pin->CopyFromUnit(unitID);
    }
}

// Digital inputs first, then pulse counts: the same two classes that FillParalysisView lists.
void TInputOutputs::RefreshParalysis()
{
    ForEach<TDigitalInput>([](TDigitalInput* input) { input->RefreshParalysis(); });
    ForEach<TPulsedInputCount>([](TPulsedInputCount* count) { count->RefreshParalysis(); });
}

// ---- Driver and register image --------------------------------------------------------------------

namespace {

// The texts of a pin in the two runs.
const TIOStageTexts PinTexts = {
    QStringLiteral("Programming Digital Inputs/Outputs"), QStringLiteral("Error Programming Digital Input/Output "),
    QStringLiteral("Loading Digital Inputs/Outputs"), QStringLiteral("Error Loading Digital Input/Output ")};

} // namespace

// A failure is shown and remembered but does not stop the run: the remaining points are still
// programmed, and the result is true only if none failed. An exception is not caught here and ends
// the run, unlike in LoadAll.
bool TInputOutputs::ProgramAll(ILegacyDriver* driver)
{
    bool result = true;
    TProgress& progress = TheProgress();
    for (const auto& item : FItems) {
        if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get())) {
            progress.StepMainText(PinTexts.Programming);
            TInputOutput* failed = nullptr;
            // The output half is programmed only after the input half succeeded. Either way at
            // most one error is shown for the pin, with the caption of the half that failed.
            if (!pin->GetInput()->Program(driver))
                failed = pin->GetInput();
            else if (!pin->GetOutput()->Program(driver))
                failed = pin->GetOutput();
            if (failed) {
                ShowError(PinTexts.ProgramError + failed->GetCaption());
                result = false;
            }
            continue;
        }
        TInputOutput* io = TInputOutput::AsInputOutput(item.get());
        // An item that is no point gets empty texts as well, so the test below also guards the use
        // of io further down.
        const TIOStageTexts texts = io ? io->StageTexts() : TIOStageTexts();
        if (texts.Programming.isEmpty())
            continue;
        progress.StepMainText(texts.Programming);
        if (!io->Program(driver)) {
            ShowError(texts.ProgramError + io->GetCaption());
            result = false;
        }
    }
    return result;
}

// There are two kinds of failure. A Load that answers false is shown, and the run goes on with the
// next point; an exception ends the run at that point. Points loaded before it keep what they have
// read.
bool TInputOutputs::LoadAll(ILegacyDriver* driver)
{
    bool result = true;
    TProgress& progress = TheProgress();
    for (const auto& item : FItems) {
        TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get());
        TInputOutput* io = TInputOutput::AsInputOutput(item.get());
        const TIOStageTexts texts = pin ? PinTexts : io ? io->StageTexts() : TIOStageTexts();
        if (texts.Loading.isEmpty())
            continue;
        // Read before the try, because the handlers need it for their message. Texts that are not
        // empty prove that pin or io is set, so the access is valid. A pin is named by its input
        // half, even when its output half fails.
        const QString caption = pin ? pin->GetInput()->GetCaption() : io->GetCaption();
        try {
            progress.StepMainText(texts.Loading);
            // The && skips the output half of a pin when its input half did not load.
            const bool loaded =
                pin ? pin->GetInput()->Load(driver) && pin->GetOutput()->Load(driver) : io->Load(driver);
            if (!loaded) {
                ShowError(texts.LoadError + caption);
                result = false;
            }
        } catch (const ECancelProgress&) {
            throw;
        } catch (const EUserAbort&) {
            throw;
        } catch (const std::exception& e) {
            // The run ends here; the user learns where and why. A failed
            // write of the command (a read from the unit) ends the command,
            // which puts the project back and then shows it once.
            const QString message = texts.LoadError + caption + CRLF + QString::fromUtf8(e.what());
            // The new exception leaves the function, as handlers of the same try do not catch each
            // other's throws. The caller then shows the message, so it must not be shown here as
            // well.
            if (TProjectChangeScope::FailureNoted())
                throw Exception(message);
            ShowError(message);
            return false;
        }
    }
    return result;
}

// Stops at the first item that answers false; items before it have already written their part, so
// after false the image is only partly filled. The base class answers false, so a single point
// that is not register-programmed fails the whole run. An empty list answers true.
bool TInputOutputs::WriteAllToRegisterImage()
{
    for (const auto& item : FItems) {
        if (TInputOutput* io = TInputOutput::AsInputOutput(item.get())) {
            if (!io->WriteToRegisterImage())
                return false;
        } else if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get())) {
            if (!pin->WriteToRegisterImage())
                return false;
        }
    }
    return true;
}

// The counterpart of WriteAllToRegisterImage with the same stopping rule: after false, the items
// before the failing one already hold the values read and the later ones do not.
bool TInputOutputs::ReadAllFromRegisterImage()
{
    for (const auto& item : FItems) {
        if (TInputOutput* io = TInputOutput::AsInputOutput(item.get())) {
            if (!io->ReadFromRegisterImage())
                return false;
        } else if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get())) {
            if (!pin->ReadFromRegisterImage())
                return false;
        }
    }
    return true;
}

// ---- Lists -------------------------------------------------------------------------------------------

void TInputOutputs::FillInputsView(ILegacyListView& view) const
{
    view.Clear();
    for (const auto& item : FItems) {
        if (auto* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get()))
            pin->GetInput()->AddToListView(view);
        else
            AddInputRowOf(item.get(), view);
    }
}

void TInputOutputs::FillOutputsView(ILegacyListView& view) const
{
    FillOutputRows(view, true);
}

void TInputOutputs::FillDigitalAnalogueOutputsView(ILegacyListView& view) const
{
    FillOutputRows(view, false);
}

// Serves both output views, which differ only in the pulsed outputs. A pin is represented by its
// output half, as it is by its input half in FillInputsView.
void TInputOutputs::FillOutputRows(ILegacyListView& view, bool withPulsedOutputs) const
{
    view.Clear();
    for (const auto& item : FItems) {
        if (auto* analogue = dynamic_cast<TAnalogueOutput*>(item.get()))
            analogue->AddToListView(view);
        else if (auto* digital = dynamic_cast<TDigitalOutput*>(item.get()))
            digital->AddToListView(view);
        else if (auto* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get()))
            pin->GetOutput()->AddToListView(view);
        else if (auto* pulsed = dynamic_cast<TPulsedOutput*>(item.get()); pulsed && withPulsedOutputs)
            pulsed->AddToListView(view, 0);
    }
}

void TInputOutputs::FillOutputSelectionView(ILegacyListView& view) const
{
    view.Clear();
    for (const auto& item : FItems) {
        if (TInputOutput* io = TInputOutput::AsInputOutput(item.get()))
            io->AddOutputListItem(view, 5);
        else if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get()))
            pin->AddOutputListItem(view, 5);
    }
}

namespace {

// Separates the update times among three views by the type of the time, not of the point: these
// types go to the reset times, POT to the pulsed output times, and the rest to the input update
// times. A new output type must be added here, or its time appears among the inputs.
bool IsResetTimeType(TIOType type)
{
    return type == TIOType::DOT || type == TIOType::AOT || type == TIOType::DIOOUTPUT;
}

} // namespace

void TInputOutputs::FillInputUpdateTimesView(ILegacyListView& view) const
{
    view.Clear();
    for (const auto& item : FItems) {
        if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get())) {
            // A pin's two times are split by half: the input's is listed here and the output's in
            // FillOutputResetTimesView.
            pin->GetInput()->AddUpdateTimeListItem(view);
        } else if (TInputOutput* io = TInputOutput::AsInputOutput(item.get())) {
            const TUpdateTime* time = io->GetUpdateTime();
            if (time && !IsResetTimeType(time->GetIOType()) && time->GetIOType() != TIOType::POT)
                io->AddUpdateTimeListItem(view);
        }
    }
}

void TInputOutputs::FillOutputResetTimesView(ILegacyListView& view) const
{
    view.Clear();
    for (const auto& item : FItems) {
        if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get())) {
            pin->GetOutput()->AddUpdateTimeListItem(view);
        } else if (TInputOutput* io = TInputOutput::AsInputOutput(item.get())) {
            const TUpdateTime* time = io->GetUpdateTime();
            if (time && IsResetTimeType(time->GetIOType()))
                io->AddUpdateTimeListItem(view);
        }
    }
}

void TInputOutputs::FillPulsedOutputTimesView(ILegacyListView& view) const
{
    view.Clear();
    ForEach<TInputOutput>([&view](TInputOutput* io) {
        if (io->GetUpdateTime() && io->GetUpdateTime()->GetIOType() == TIOType::POT)
            io->AddUpdateTimeListItem(view);
    });
}

void TInputOutputs::FillSensitivitiesView(ILegacyListView& view) const
{
    view.Clear();
    // Each plain point is asked; whether it gets a row is left to its class. Pins are not of this
    // class and are passed over.
    ForEach<TInputOutput>([&view](TInputOutput* io) { io->AddSensitivityListItem(view); });
}

void TInputOutputs::FillSetpointsView(ILegacyListView& view) const
{
    view.Clear();
    ForEach<TSetpoint>([&view](TSetpoint* setpoint) { setpoint->AddToListView(view, 1); });
}

void TInputOutputs::FillPulsedOutputsView(ILegacyListView& view) const
{
    view.Clear();
    ForEach<TPulsedOutput>([&view](TPulsedOutput* output) { output->AddToListView(view, 1); });
}

void TInputOutputs::FillPulsedInputCountsView(ILegacyListView& view) const
{
    view.Clear();
    ForEach<TPulsedInputCount>([&view](TPulsedInputCount* count) { count->AddToListView(view, 1); });
}

void TInputOutputs::FillPulsedInputRatesView(ILegacyListView& view) const
{
    view.Clear();
    ForEach<TPulsedInputRate>([&view](TPulsedInputRate* rate) {
        // A rate point can exist without being enabled; only enabled ones get a row.
        if (rate->IsRateEnabled())
            rate->AddToListView(view, 1);
    });
}

void TInputOutputs::FillParalysisView(ILegacyListView& view) const
{
    // One walk over both classes keeps the rows in list order, where two ForEach calls would group
    // them by class.
    for (const auto& item : FItems) {
        if (auto* input = dynamic_cast<TDigitalInput*>(item.get()))
            input->AddParalysisListItem(view);
        else if (auto* count = dynamic_cast<TPulsedInputCount*>(item.get()))
            count->AddParalysisListItem(view);
    }
}

// ---- Finders ----------------------------------------------------------------------------------------

TDigitalInput* TInputOutputs::FindDigitalInput(TIOType type, int number) const
{
    return FindOfClass<TDigitalInput>(type, number);
}

TAnalogueInput* TInputOutputs::FindAnalogueInput(TIOType type, int number) const
{
    return FindOfClass<TAnalogueInput>(type, number);
}

TDigitalOutput* TInputOutputs::FindDigitalOutput(TIOType type, int number) const
{
    return FindOfClass<TDigitalOutput>(type, number);
}

TAnalogueOutput* TInputOutputs::FindAnalogueOutput(TIOType type, int number) const
{
    return FindOfClass<TAnalogueOutput>(type, number);
}

TSetpoint* TInputOutputs::FindSetpoint(TIOType type, int number) const
{
    return FindOfClass<TSetpoint>(type, number);
}

TPulsedInputCount* TInputOutputs::FindPulsedInputCount(TIOType type, int number) const
{
    return FindOfClass<TPulsedInputCount>(type, number);
}

TPulsedInputRate* TInputOutputs::FindPulsedInputRate(TIOType type, int number) const
{
    return FindOfClass<TPulsedInputRate>(type, number);
}

TPulsedOutput* TInputOutputs::FindPulsedOutput(TIOType type, int number) const
{
    return FindOfClass<TPulsedOutput>(type, number);
}

// The counterpart of FindDigitalInput for pins: it searches the input halves alone and answers the
// half, not the pin. The pin keeps ownership.
TDigitalInput* TInputOutputs::FindDioInput(TIOType type, int number) const
{
    for (const auto& item : FItems)
        if (auto* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get());
            pin && pin->GetInput()->GetIOType() == type && pin->GetInput()->GetNumber() == number)
            return pin->GetInput();
    return nullptr;
}

TDigitalOutput* TInputOutputs::FindDioOutput(TIOType type, int number) const
{
    for (const auto& item : FItems)
        if (auto* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get());
            pin && pin->GetOutput()->GetIOType() == type && pin->GetOutput()->GetNumber() == number)
            return pin->GetOutput();
    return nullptr;
}

// Compares with the set point's number text, not with GetNumber, so the text must be exactly the
// plain decimal form: 3 matches "3" but not "03". Scripted set points are passed over, and the
// first match in list order wins.
TSetpoint* TInputOutputs::FindSetpointByNumber(int number) const
{
    const QString text = QString::number(number);
    for (const auto& item : FItems)
        if (auto* setpoint = dynamic_cast<TSetpoint*>(item.get());
            setpoint && setpoint->GetNumberText() == text && !setpoint->IsScripted())
            return setpoint;
    return nullptr;
}

namespace {

// The first item whose point, or one of whose pin halves, the test accepts.
template <class Items, class Test> TObjectBasic* FindItem(const Items& items, Test&& test)
{
    // For a match in either half the answer is the pin itself, so the caller must find out which
    // half was meant, as FindIOByName and DescribeRegisterAtAddress do.
    for (const auto& item : items) {
        if (TInputOutput* io = TInputOutput::AsInputOutput(item.get())) {
            if (test(io))
                return io;
        } else if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get())) {
            if (test(pin->GetInput()) || test(pin->GetOutput()))
                return pin;
        }
    }
    return nullptr;
}

} // namespace

TObjectBasic* TInputOutputs::FindByAddress(int address) const
{
    // A point without an address holds -1, so a search for -1 would otherwise answer the first
    // such point. FindByRegister refuses negative registers for the same reason.
    if (address < 0)
        return nullptr;
    return FindItem(FItems, [address](const TInputOutput* io) { return io->GetAddress() == address; });
}

TObjectBasic* TInputOutputs::FindByRegister(int reg) const
{
    if (reg < 0)
        return nullptr;
    return FindItem(FItems, [reg](const TInputOutput* io) { return io->GetRegister() == reg; });
}

TObjectBasic* TInputOutputs::FindByIOName(const QString& name) const
{
    return FindItem(FItems, [&name](const TInputOutput* io) { return io->GetIOName() == name; });
}

// Narrows the result of FindByIOName to the point that bears the name. For a pin, if the name is
// not the input half's it must be the output half's, because one of them matched. The cast gives
// both branches of the conditional a common type.
TInputOutput* TInputOutputs::FindIOByName(const QString& name) const
{
    TObjectBasic* found = FindByIOName(name);
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(found))
        return pin->GetInput()->GetIOName() == name ? static_cast<TInputOutput*>(pin->GetInput()) : pin->GetOutput();
    return TInputOutput::AsInputOutput(found);
}

// Only a plain point gives its caption; a pin at the address, or no match, gives an empty text.
QString TInputOutputs::GetCaptionAtAddress(int address) const
{
    const TInputOutput* io = TInputOutput::AsInputOutput(FindByAddress(address));
    return io ? io->GetCaption() : QString();
}

QString TInputOutputs::GetCaptionAtAddress2(int address) const
{
    return GetCaptionAtAddress(address);
}

int TInputOutputs::GetImageIndexAtAddress(int address) const
{
    const TInputOutput* io = TInputOutput::AsInputOutput(FindByAddress(address));
    return io ? io->GetImageIndex() : -1;
}

QString TInputOutputs::GetIONameAtRegister(int reg) const
{
    TObjectBasic* found = FindByRegister(reg);
    if (TInputOutput* io = TInputOutput::AsInputOutput(found))
        return io->GetIOName();
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(found))
        return pin->GetInput()->GetIOName();
    return AddressToHashRef(reg);
}

// Without includeInputs, a plain input found at the address is treated as not found and gives the
// hash reference. For a pin the flag chooses the half: the input's name with it, the output's
// without it.
QString TInputOutputs::GetIONameAtAddress(int address, bool includeInputs) const
{
    TObjectBasic* found = FindByAddress(address);
    if (TInputOutput* io = TInputOutput::AsInputOutput(found)) {
        if (includeInputs || io->IsNonInput())
            return io->GetIOName();
    } else if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(found)) {
        return includeInputs ? pin->GetInput()->GetIOName() : pin->GetOutput()->GetIOName();
    }
    return AddressToHashRef(address);
}

TIOType TInputOutputs::IOTypeOfIOName(const QString& name) const
{
    TObjectBasic* found = FindByIOName(name);
    if (TInputOutput* io = TInputOutput::AsInputOutput(found))
        return io->GetIOType();
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(found))
        return pin->GetInput()->GetIOType();
    // NONE stands for a name that no point bears. A pin answers with the type of its input half.
    return TIOType::NONE;
}

TIOType TInputOutputs::IOTypeAtRegister(int reg) const
{
    TObjectBasic* found = FindByRegister(reg);
    if (TInputOutput* io = TInputOutput::AsInputOutput(found))
        return io->GetIOType();
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(found))
        return pin->GetInput()->GetIOType();
    return TIOType::NONE;
}

int TInputOutputs::AddressOfIOName(const QString& name) const
{
    return InputOutputAddress(FindByIOName(name));
}

// ---- Register descriptions --------------------------------------------------------------------------

TIORegisterDescriptionArray TInputOutputs::GetRegisterDescriptions(const TIOTypeBroadArray& kinds) const
{
    // Off points are left out, so an input with separate off points gives one description, that of
    // its DIN point. A pin can give none, one or two, as each half is tested against the kinds by
    // itself.
    TIORegisterDescriptionArray descriptions;
    for (const auto& item : FItems) {
        if (TInputOutput* io = TInputOutput::AsInputOutput(item.get())) {
            if (IOTypeHasBroadType(io->GetIOType(), kinds) && !IsOffPoint(io->GetIOType()))
                descriptions.append(io->DescribeRegister());
        } else if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get())) {
            for (TInputOutput* half :
                 {static_cast<TInputOutput*>(pin->GetInput()), static_cast<TInputOutput*>(pin->GetOutput())})
                if (IOTypeHasBroadType(half->GetIOType(), kinds))
                    descriptions.append(half->DescribeRegister());
        }
    }
    return descriptions;
}

TIORegisterDescription TInputOutputs::DescribeRegisterAtAddress(int address) const
{
    TObjectBasic* found = FindByAddress(address);
    if (TInputOutput* io = TInputOutput::AsInputOutput(found))
        return io->DescribeRegister();
    // Chooses the half that has the address; if both halves have it, the input half is described.
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(found))
        return pin->GetInput()->GetAddress() == address ? pin->GetInput()->DescribeRegister()
                                                        : pin->GetOutput()->DescribeRegister();
    return {};
}

TIORegisterDescription TInputOutputs::DescribeRegisterOfIOName(const QString& name) const
{
    const TInputOutput* io = FindIOByName(name);
    return io ? io->DescribeRegister() : TIORegisterDescription();
}

// ---- Reports -----------------------------------------------------------------------------------------

void TInputOutputs::AddToStaticReport(ILegacyStaticReport& report) const
{
    // Each section asks the unit type's counts first and then the list. Sections walked with
    // ForEach report every point of the class in list order; those walked by number go from 1 to
    // the count and pass over a number without a point.
    const TUnitTypeCapabilities& c = FUnit.Capabilities();
    const QString& na = NotAvailableForUnitType;
    const QString blank = QStringLiteral(" ");
    // A section holds its points' rows, or the one row "Not available" for a
    // kind the unit type lacks; a point the unit has all the same (a 240-1's
    // battery volts among the analogue inputs) is reported in its place.
    const auto lacks = [this](int count, auto kind) {
        using T = typename decltype(kind)::type;
        bool any = false;
        ForEach<T>([&any](T*) { any = true; });
        return count == 0 && !any;
    };

    if (lacks(c.Num_Ain, std::type_identity<TAnalogueInput>()))
        report.SetAinRow(na, QString(), QString());
    ForEach<TAnalogueInput>([&report](TAnalogueInput* input) { input->AddToStaticReport(report); });

    if (c.Num_Aot == 0)
        report.SetAotRow(na, QString());
    for (int n = 1; n <= c.Num_Aot; ++n)
        if (TAnalogueOutput* output = FindAnalogueOutput(TIOType::AOT, n))
            output->AddToStaticReport(report);

    if (lacks(c.Num_Din, std::type_identity<TDigitalInput>()))
        report.SetDinRow(na, blank);
    ForEach<TDigitalInput>([&report](TDigitalInput* input) { input->AddToStaticReport(report); });

    if (c.Num_Dot == 0)
        report.SetDotRow(na, blank);
    for (int n = 1; n <= c.Num_Dot; ++n)
        if (TDigitalOutput* output = FindDigitalOutput(TIOType::DOT, n))
            output->AddToStaticReport(report);

    if (c.Num_Dio == 0)
        report.SetDioRow(na, blank, blank);
    for (int n = 1; n <= c.Num_Dio; ++n)
        for (const auto& item : FItems)
            if (auto* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get());
                pin && pin->GetInput()->GetNumber() == n) {
                pin->AddToStaticReport(report);
                break;
            }

    if (lacks(c.Num_Pin, std::type_identity<TPulsedInputCount>()))
        report.SetPinCountRow(na, blank, blank, blank, blank, blank);
    ForEach<TPulsedInputCount>([&report](TPulsedInputCount* count) { count->AddToStaticReport(report); });

    if (c.Num_Pin == 0)
        report.SetPinRateRow(na, blank, blank);
    // A pin without a rate point is passed over, so a type with pulse inputs but no rates leaves
    // this section without rows.
    for (int n = 1; n <= c.Num_Pin; ++n)
        if (TPulsedInputRate* rate = FindPulsedInputRate(TIOType::PINRATE, n))
            rate->AddToStaticReport(report);

    if (c.Num_Pot == 0)
        report.SetPotRow(na, blank);
    for (int n = 1; n <= c.Num_Pot; ++n)
        if (TPulsedOutput* output = FindPulsedOutput(TIOType::POT, n))
            output->AddToStaticReport(report);

    if (lacks(c.NumbSetPoints, std::type_identity<TSetpoint>()))
        report.SetSetpointRow(na, blank, blank, blank, QStringLiteral("%"));
    ForEach<TSetpoint>([&report](TSetpoint* setpoint) { setpoint->AddToStaticReport(report); });
}

void TInputOutputs::CheckDatabaseErrors()
{
    const auto error = [](const QString& text) { ProjectHost().AddCompileError(text); };
    const QString prefix = QStringLiteral("Database Error in ");
    for (const auto& item : FItems) {
        if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(item.get())) {
            // The halves of a pin are collected into one error of up to two lines, while a plain
            // point's messages are added one by one.
            QStringList lines;
            for (const TInputOutput* half : {static_cast<const TInputOutput*>(pin->GetInput()),
                                             static_cast<const TInputOutput*>(pin->GetOutput())})
                if (half->IsRowMissing())
                    lines.append(prefix + half->GetCaption());
            if (!lines.isEmpty())
                error(lines.join(CRLF));
            continue;
        }
        TInputOutput* io = TInputOutput::AsInputOutput(item.get());
        if (!io)
            continue;
        if (io->IsRowMissing())
            error(prefix + io->GetCaption());
        // The flag is heeded only for the two classes named here, whatever another class may have
        // set.
        if (io->IsSensitivityRowMissing() && (dynamic_cast<TAnalogueInput*>(io) || dynamic_cast<TPulsedInputRate*>(io)))
            error(QStringLiteral("Datbase Error in ") + io->GetCaption() + QStringLiteral("-> Sensitivity"));
        io->CheckCompile();
    }
}
