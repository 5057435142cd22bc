// The project unit's runs on a connected unit through its driver library:
// writing the configuration (ProgramUnit), reading it back (LoadFromUnit),
// the check of the connected unit's addresses both make, and the smaller
// operations (firmware version text, tone reversals, the 720-K model's
// secondary address register).
#include "project/units/UnitObject.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/AddressesObject.h"
#include "project/units/LegacyDriver.h"

namespace {

// The stages a program run names when they fail.
const QString StageLogOn = QStringLiteral("Logging Onto Unit");
// Each name does double duty: AddProgramFailure records it in FProgramFailures, and
// ReportProgramFailures joins the recorded names into the closing warning, so these texts are what
// the operator reads.
const QString StageUnitDetails = QStringLiteral("Unit Details");
const QString StageClearMappings = QStringLiteral("Clearing Mappings");
const QString StageIO = QStringLiteral("I/O Settings");
const QString StageAinDebounce = QStringLiteral("Analogue Debounce");
const QString StageDinDebounce = QStringLiteral("Digital Debounce");
const QString StageUnitWide = QStringLiteral("Unit Wide Settings");
const QString StageMappings = QStringLiteral("Mappings");
const QString StageReset = QStringLiteral("Unit Reset");

QString Number(int value)
{
    return QString::number(value);
}

// Surrounding blanks are accepted, and on failure value keeps what the caller put there, so
// callers have to test the result instead of relying on a reset to 0.
bool ReadNumber(const QString& text, int& value)
{
    qint32 number = 0;
    if (!TryTextToInt(text.trimmed(), number))
        return false;
    value = number;
    return true;
}

void Beep()
{
    // The hook comes from the forms seam and may be empty, in which case the run ends silently.
    if (const auto& beep = UnitFormsSeam().Get().Beep)
        beep(39, 25);
}

} // namespace

// ---- One run on a connected unit ----------------------------------------------------------------------

// The binding of one operation: created and loaded, the port opened, the
// unit logged on; at the end (also when an exception ends the operation)
// the port closed with the beep and the library unloaded. With progress
// captions for the program and read runs.
class TUnitDriverRun
{
public:
    // Construction acquires nothing. The library and the port are taken only by Open, so a run
    // whose Open is never reached has nothing to give back.
    TUnitDriverRun(TUnit& unit, bool captions) : FUnit(unit), FCaptions(captions) {}
    // After a normal run both calls do nothing, because Close tests FOpen and Unload tests the
    // unit's driver. They matter when an exception skips the explicit calls at the end of an
    // operation.
    ~TUnitDriverRun()
    {
        // An exception ends the run: no cancel check now.
        Close(false);
        Unload(false);
    }
    // A copy would share the same unit and its FDriver, and both destructors would then try to
    // close one port.
    TUnitDriverRun(const TUnitDriverRun&) = delete;
    TUnitDriverRun& operator=(const TUnitDriverRun&) = delete;

    // Loads the unit type's library and opens the project's COM port.
    bool Open()
    {
        // The binding is stored in the unit and not in this object, so that unit methods such as
        // ReadUnitDetails and ProgramStages can reach it while the run lasts.
        FUnit.FDriver = CreateUnitDriver();
        IUnitDriver* driver = FUnit.FDriver.get();
        // When the load fails the binding stays in FDriver with FOpen still false. Close then does
        // nothing, while Unload still releases the binding.
        if (!driver || !driver->Load(FUnit.Capabilities().Driver))
            return false;
        Caption(QStringLiteral("Opening Serial Port"), true);
        const TProject* project = FUnit.GetProject();
        // A unit without a project passes port 0. FOpen records the outcome, and LogOn and Close
        // both depend on it.
        FOpen = driver->OpenCommPort(project ? project->GetCommPort() : 0);
        return FOpen;
    }
    bool LogOn(const QString& caption)
    {
        if (!FOpen)
            return false;
        Caption(caption, true);
        return FUnit.FDriver->LoggOn();
    }
    // There is no null test here, so this may be called only after Open succeeded and before
    // Unload has moved the binding away.
    IUnitDriver& Driver() const { return *FUnit.FDriver; }
    // The port closed ("Closing Serial Port") with the beep.
    void Close(bool stepping)
    {
        if (!FOpen)
            return;
        // Cleared before the port is closed, so that an exception further down does not make the
        // destructor close it a second time.
        FOpen = false;
        // The binding can be gone already, since ReportDriverError takes it out of the unit and
        // closes the port itself.
        if (IUnitDriver* driver = FUnit.FDriver.get())
            driver->CloseCommPort();
        // The port is closed before this caption, because a stepping caption can end the run with
        // a cancel and must not leave the port open.
        Caption(QStringLiteral("Closing Serial Port"), stepping);
        Beep();
    }
    // "Unloading Driver"; the binding freed.
    void Unload(bool stepping)
    {
        if (!FUnit.FDriver)
            return;
        // The caption comes before the binding is moved. If a cancel is thrown here, FDriver still
        // holds the binding and the destructor unloads it.
        Caption(QStringLiteral("Unloading Driver"), stepping);
        // Moving the binding to a local empties FDriver first, so the unit no longer offers a
        // driver that is being unloaded; the object itself is freed on return.
        std::unique_ptr<IUnitDriver> driver = std::move(FUnit.FDriver);
        driver->Unload();
    }

private:
    void Caption(const QString& text, bool stepping)
    {
        if (!FCaptions)
            return;
        // The stepping form advances the progress and can be cancelled. The plain form only
        // changes the text, which is what a destructor needs, as it must not throw.
        if (stepping)
            TheProgress().StepMainText(text);
        else
            TheProgress().SetMainText(text);
    }

    // Held by reference, so the unit has to outlive the run. Here each run is a local variable
    // inside one of the unit's own methods.
    TUnit& FUnit;
    bool FCaptions;
    bool FOpen = false;
};

// ---- Writing the configuration -----------------------------------------------------------------------------

bool TUnit::ProgramUnit()
{
    // The list describes the last run only. It has to be emptied before the early return below, or
    // a gateway run would inherit the failures of an earlier one.
    FProgramFailures.clear();
    // This type is written entirely by its maps object, without a TUnitDriverRun, and without maps
    // the result is false.
    if (IsType240C())
        return FMaps && FMaps->ProgramGatewayModule();

    // One step per input/output and per mapping, plus six for opening, logging on, reading
    // details, programming details, closing and unloading. With 8 inputs/outputs and 12 mappings
    // that makes 26.
    TheProgress().ResetSteps((FInputOutputs ? FInputOutputs->Count() : 0) + (FMaps ? FMaps->Count() : 0) + 6);
    bool result = false;
    bool loggedOn = false;
    bool stopped = false;
    {
        // The inner block destroys the run before failures are reported, so the port is closed and
        // the library unloaded while the message box waits for the operator.
        TUnitDriverRun run(*this, true);
        if (run.Open()) {
            loggedOn = run.LogOn(QStringLiteral("Logging Onto Unit"));
            // The order matters: the address details are checked and written first, then the old
            // mappings are cleared, then the inputs/outputs are written, and the new mappings
            // follow in ProgramStages.
            if (loggedOn) {
                // The check of the connected unit's addresses may be
                // declined; nothing was written then.
                if (ReadUnitDetails(false, false) == StopRun) {
                    // Clearing the flag suppresses the failure report below, while result stays
                    // false so that the caller still sees an unfinished run.
                    loggedOn = false;
                } else if (!run.Driver().ClearMappings()) {
                    ShowError(QStringLiteral("Error clearing the unit's mappings. Error ") + run.Driver().ErrorText());
                    AddProgramFailure(StageClearMappings);
                    // A failure here or in the I/O settings ends the run, since the later stages
                    // are never tried. That is what selects the "stopped at" wording.
                    stopped = true;
                } else if (!(FInputOutputs ? FInputOutputs->ProgramAll(FDriver.get()) : true)) {
                    AddProgramFailure(StageIO);
                    stopped = true;
                } else {
                    result = ProgramStages();
                }
            }
            run.Close(true);
        }
        run.Unload(true);
    }
    if (loggedOn && !FProgramFailures.isEmpty())
        ReportProgramFailures(stopped);
    // Both tests are needed. ProgramStages returns true even when a debounce or the unit-wide
    // settings failed, and the address details do not affect its result either; those failures
    // show only in the list.
    return result && FProgramFailures.isEmpty();
}

// Needs a logged-on driver in FDriver. A stage that fails is shown and recorded, and the next one
// is still tried, so one run can collect several failures. Only the mappings and the reset make
// the result false.
bool TUnit::ProgramStages()
{
    IUnitDriver& driver = *FDriver;
    if (FCapabilities.AinDebounce && !driver.ProgramAinDebounce(FAinDebounce)) {
        ShowError(QStringLiteral("Error programming Analogue Debounce. Error ") + driver.ErrorText());
        AddProgramFailure(StageAinDebounce);
    }
    if (FCapabilities.DinDebounce && !driver.ProgramDinDebounce(FDinDebounce)) {
        ShowError(QStringLiteral("Error Programming Digital Debounce. Error ") + driver.ErrorText());
        AddProgramFailure(StageDinDebounce);
    }
    // One driver call carries all of these values together, so having just one of the five
    // capabilities is enough to send the whole set.
    if (FCapabilities.Number_Tx || FCapabilities.Din_Paralysis || FCapabilities.Pin_Paralysis ||
        FCapabilities.Sample_Time || FCapabilities.Warm_Time) {
        bool fastPin = false;
        bool shaftEncoder = false;
        // Without inputs/outputs both flags stay false and are written that way.
        if (FInputOutputs)
            FInputOutputs->GetPulseCountFlags(1, fastPin, shaftEncoder);
        if (!driver.ProgramPulsedMode360(fastPin, shaftEncoder, false, FNumTx, FDinParalysis, FPinParalysis,
                                         FSampleTime, FWarmUpTime)) {
            ShowError(QStringLiteral("Error programming Unit Wide Settings. Error ") + driver.ErrorText());
            AddProgramFailure(StageUnitWide);
        }
    }
    bool result = true;
    // A unit without maps skips this stage and counts as successful.
    if (FMaps && !FMaps->ProgramMappings(&driver)) {
        ShowError(QStringLiteral("Error Programming Mappings."));
        AddProgramFailure(StageMappings);
        result = false;
    }
    // The reset comes last, after everything else has been sent. The left side is tested first, so
    // a unit with outputs is never sent the reset.
    if (HasNoOutputs() && !driver.ResetUnit()) {
        ShowError(QStringLiteral("Error programming module. The unit was unable to be reset."));
        AddProgramFailure(StageReset);
        result = false;
    }
    return result;
}

// Pass true only when later stages were skipped. With false and the stages "Analogue Debounce" and
// "Mappings" recorded, the text lists "Analogue Debounce, Mappings" as settings not written.
void TUnit::ReportProgramFailures(bool stopped)
{
    const QString text = stopped
                             ? QStringLiteral("Programming of ") + GetUnitName() + QStringLiteral(" stopped at ") +
                                   FProgramFailures.join(QStringLiteral(", ")) +
                                   QStringLiteral(". The unit holds an incomplete configuration; program it again.")
                             : QStringLiteral("Programming of ") + GetUnitName() +
                                   QStringLiteral(" finished, but these settings were not written: ") +
                                   FProgramFailures.join(QStringLiteral(", ")) +
                                   QStringLiteral(". The unit holds an incomplete configuration; program it again.");
    MessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}

// Judges by the list of the last run alone. A failed log-on or a declined address question leaves
// that list empty too, so the result of ProgramUnit has to be considered before calling this.
void TUnit::AfterProgramming()
{
    if (!FProgramFailures.isEmpty()) {
        ReportProgramFailures(false);
        return;
    }
    MessageDlg(QStringLiteral("Programming Complete. Please power down the unit to complete programming."),
               TMsgDlgType::mtInformation, mbOK);
}

// ---- Reading it back ----------------------------------------------------------------------------------------

bool TUnit::LoadFromUnit(bool newUnit)
{
    // The gateway type is read by its maps object without a driver run. Afterwards it is given an
    // address from its own address text if it has none yet; text that is no number gives -1.
    if (IsType240C()) {
        const bool loaded = FMaps && FMaps->LoadGatewayModule(newUnit);
        if (loaded && FAddresses && FAddresses->Count() == 0)
            FAddresses->AddAddressesAt(0, TextToIntDef(GetAddressText().trimmed(), -1));
        return loaded;
    }
    TheProgress().ResetSteps((FInputOutputs ? FInputOutputs->Count() : 0) + 11);
    bool result = false;
    {
        TUnitDriverRun run(*this, true);
        if (run.Open()) {
            if (!run.LogOn(QStringLiteral("Logging onto Unit"))) {
                // A new unit that could not be reached still gets an entry from its address text,
                // so it is not left without an address. The result stays false.
                if (newUnit && FAddresses)
                    FAddresses->AddAddressesAt(0, TextToIntDef(GetAddressText().trimmed(), -1));
            } else {
                // Only address refusals are handled here. A cancel or another exception leaves the
                // method, and the destructor of the run closes the port and unloads the library.
                try {
                    result = LoadStages(newUnit);
                } catch (const EAddressError& error) {
                    // The unit list refused the read address: the run ends
                    // here.
                    ShowError(error.Message());
                    // The explicit calls keep the normal closing captions. The destructor, which
                    // runs on the return, then finds nothing left to do.
                    run.Close(true);
                    run.Unload(true);
                    return false;
                }
            }
            // This follows both a failed log-on and an incomplete load, because it depends only on
            // the port having opened. A refused address has already returned above and does not
            // get here.
            if (HasSecondaryAddress() && HasVirtualAddress())
                SetOffsetFromSecondaryAddress(GetParentAddress());
            run.Close(true);
        }
        run.Unload(true);
    }
    return result;
}

// A declined address check, unreadable inputs/outputs, unreadable addresses or failed mappings
// give false. A debounce or unit-wide read that fails only shows its error, keeps the stored value
// and lets the load continue.
bool TUnit::LoadStages(bool newUnit)
{
    IUnitDriver& driver = *FDriver;
    if (ReadUnitDetails(true, newUnit) == StopRun)
        return false;
    if (FInputOutputs && !FInputOutputs->LoadAll(&driver))
        return false;
    QString addressText;
    QString systemText;
    // The addresses are read again because ReadUnitDetails keeps its copy local and hands back
    // only whether to go on.
    if (!driver.ReadUnitAddresses(addressText, systemText))
        return false;
    // For these units the word carries a second value in its high byte. A word of 6149 is 24 * 256
    // + 5, so the mask leaves address 5. Text that is no number becomes 0 here.
    if (FCapabilities.Output_Offset || IsModel720K())
        addressText = Number(TextToIntDef(addressText.trimmed(), 0) & 0xFF);

    try {
        const int address = TextToIntDef(addressText.trimmed(), -1);
        // A new unit takes over the address it reports: the old entries are dropped, and its name
        // is rebuilt as the type name, '#' and the address, for example ending in "#5".
        if (newUnit) {
            if (FAddresses) {
                FAddresses->DeleteAll();
                FAddresses->AddAddressesAt(0, address);
            }
            SetAddressText(addressText);
            SetUnitName(GetTypeName() + QLatin1Char('#') + addressText);
            GetSecondaryAddressText(true);
        } else if (address != GetLowestAddress() && FAddresses) {
            FAddresses->SetBaseAddress(address);
            SetAddressText(Number(GetLowestAddress()));
        }
    } catch (const EAddressError&) {
        // A refused address must reach LoadFromUnit, which shows it and ends the run. Handled by
        // the general catch below, it would become a message and the load would go on.
        throw;
    } catch (const ECancelProgress&) {
        // A cancel has to end the whole operation, so it is passed on as well.
        throw;
    } catch (const std::exception&) {
        // A failed write of the command is no bad address: the command ends.
        if (TProjectChangeScope::FailureNoted())
            throw;
        // After this message the load goes on with the remaining settings.
        ShowError(QStringLiteral("Invalid read of unit address."));
    }

    if (FCapabilities.DinDebounce) {
        // Reading into a local means that a failed read leaves the stored debounce as it was.
        QString text;
        if (driver.ReadDinDebounce(text))
            SetDinDebounce(text);
        else
            ShowError(QStringLiteral("Error Loading Digital Debounce. Error ") + driver.ErrorText());
    }
    if (FCapabilities.AinDebounce) {
        QString text;
        if (driver.ReadAinDebounce(text))
            SetAinDebounce(text);
        else
            ShowError(QStringLiteral("Error Loading Analogue Debounce. Error ") + driver.ErrorText());
    }
    if (FCapabilities.Number_Tx || FCapabilities.Din_Paralysis || FCapabilities.Pin_Paralysis ||
        FCapabilities.Sample_Time || FCapabilities.Warm_Time) {
        bool fastPin = false;
        bool shaftEncoder = false;
        // The driver call returns this flag along with the others, but nothing is taken from it.
        // ProgramStages sends false in the same place.
        bool third = false;
        QString transmissions;
        QString dinParalysis;
        QString pinParalysis;
        QString sampleTime;
        QString warmUpTime;
        if (driver.ReadPulsedMode360(fastPin, shaftEncoder, third, transmissions, dinParalysis, pinParalysis,
                                     sampleTime, warmUpTime)) {
            // The four times reach the row with the next save.
            FDinParalysis = dinParalysis;
            FPinParalysis = pinParalysis;
            FSampleTime = sampleTime;
            FWarmUpTime = warmUpTime;
            if (FInputOutputs)
                FInputOutputs->RefreshParalysis();
            // On the 720-K the number of transmissions comes from the high byte of the address
            // word, which ReadUnitDetails has already stored. Taking it from this reply would
            // overwrite that value.
            if (!IsModel720K()) {
                SetNumTx(transmissions);
                if (FInputOutputs)
                    FInputOutputs->SetPulseCountFlags(1, fastPin, FCapabilities.Shaft_Encoder, shaftEncoder);
            }
        } else {
            ShowError(QStringLiteral("Error reading Unit Wide Settings. Error ") + driver.ErrorText());
        }
    }
    // Without maps there is nothing left that could fail, so the load counts as complete.
    if (!FMaps)
        return true;
    if (FMaps->ReadMappings(&driver))
        return true;
    ShowError(QStringLiteral("Error Loading Mappings."));
    return false;
}

// ---- The connected unit's addresses ----------------------------------------------------------------------------

void TUnit::SplitConnectedAddressWord(const QString& wordText, QString& addressText, QString& offsetText)
{
    // Splits the word into address and high byte. "6149" gives address "5" and offset "24".
    // Without the Output_Offset capability the whole word is the address and the offset stays "0".
    addressText = wordText;
    offsetText = QStringLiteral("0");
    if (!FCapabilities.Output_Offset)
        return;
    int word = 0;
    if (ReadNumber(wordText, word)) {
        addressText = Number(word & 0xFF);
        offsetText = Number((word >> 8) & 0xFF);
    } else {
        // An empty offset marks a word that could not be read as a number. The address text keeps
        // the raw word, and the test further down turns the empty offset into the first warning.
        offsetText = QString();
    }
    // For this model the high byte holds the number of transmissions, so the multiple-of-eight
    // rule for offsets does not apply to it.
    if (IsModel720K())
        return;
    int offset = 0;
    // Both messages only inform and the caller carries on with the texts as split. An offset of 24
    // passes, while 20 leaves a remainder of 4 and is reported.
    if (!ReadNumber(offsetText, offset))
        MessageDlg(QStringLiteral("The connected unit has an invalid Secondary Address. Reprogram the module with a "
                                  "valid Output Offset."),
                   TMsgDlgType::mtWarning, mbOK);
    else if (offset % 8 != 0)
        MessageDlg(QStringLiteral("The connected unit has an invalid Secondary Address, indicated by an Output "
                                  "Offset of ") +
                       offsetText + QStringLiteral(". Reprogram the module with a valid Output Offset."),
                   TMsgDlgType::mtWarning, mbOK);
}

// Serves both directions. Loading checks the connected unit's addresses against the list and takes
// over its offset; programming asks before replacing differing addresses and then writes those of
// the database. StopRun means that the operator declined, the check refused the addresses or the
// 720-K register could not be read.
quint8 TUnit::ReadUnitDetails(bool loading, bool newUnit)
{
    TProgress& progress = TheProgress();
    progress.StepSubText(QStringLiteral("Reading Unit Details"));
    IUnitDriver* driver = FDriver.get();
    QString wordText;
    QString systemText;
    if (!driver || !driver->ReadUnitAddresses(wordText, systemText))
        return GoOnRun;

    QString addressText;
    QString highByteText;
    SplitConnectedAddressWord(wordText, addressText, highByteText);
    QString registerOffset;
    // Only the 720-K keeps its offset in a separate register. Failing to read it ends the run
    // before anything has been written.
    if (IsModel720K() && !ReadSecondaryAddressRegister(registerOffset))
        return StopRun;
    // The default of -1 keeps unreadable text from passing for address 0.
    const int readAddress = TextToIntDef(addressText.trimmed(), -1);
    const int readSystem = TextToIntDef(systemText.trimmed(), -1);
    const QString offsetText = IsModel720K() ? registerOffset : highByteText;

    // Only a load takes the unit's addresses over, so only a load needs them checked against the
    // other units. An offset that is no number counts as 0 here.
    if (loading) {
        const int offset = TextToIntDef(offsetText.trimmed(), 0);
        if (!CheckConnectedAddresses(addressText, OffsetToSecondaryAddress(offset), false, newUnit))
            return StopRun;
    }
    if (readAddress != GetLowestAddress()) {
        const bool several = FCapabilities.Numb_Addr > 1;
        // For a type with two addresses an odd one, such as 7, brings a warning without a choice,
        // and the run goes on. Unreadable text takes this path too, as -1 % 2 is not 0.
        if (several && readAddress % 2 != 0) {
            MessageDlg(loading ? QStringLiteral("Warning. This unit type requires two address, the first must be "
                                                "even.  The porgrammed address is odd.  Loading will continue with "
                                                "the correct unit address set.")
                               : QStringLiteral("Warning. This unit type requires two address, the first must be "
                                                "even.  The porgrammed address is odd.  Programming will continue "
                                                "with the correct unit address set."),
                       TMsgDlgType::mtWarning, mbOK);
        } else if (loading) {
            // A new unit has no earlier address to defend, so the question is left out for it.
            if (!newUnit && MessageDlg(QStringLiteral("Warning! The connected units Address is not the same as the "
                                                      "database address.  Do you wish to continue Loading?"),
                                       TMsgDlgType::mtConfirmation, mbOKCancel) == mrCancel)
                return StopRun;
        } else if (MessageDlg(QStringLiteral("Warning! The connected units address is not the same as the database "
                                             "address.  If you continue to program this unit the address will be "
                                             "modified."),
                              TMsgDlgType::mtConfirmation, mbOKCancel) == mrCancel) {
            return StopRun;
        }
    }
    if (readSystem != GetSystemAddress()) {
        if (loading) {
            if (MessageDlg(QStringLiteral("Warning! The connected units System address is not the same as the "
                                          "database address.  Do you wish to continue Loading?"),
                           TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
                return StopRun;
            // This second question is separate from going on: answering No keeps the project's
            // system address and the load still continues.
            if (MessageDlg(QStringLiteral("Do you wish to change the project system address to the unit system "
                                          "address?"),
                           TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
                if (TProject* project = GetProject())
                    project->SetSystemAddress(readSystem);
            }
        } else if (MessageDlg(QStringLiteral("Warning! The connected units system address is not the same as the "
                                             "database address.  If you continue to program this unit the system "
                                             "address will be modified."),
                              TMsgDlgType::mtConfirmation, mbOKCancel) == mrCancel) {
            return StopRun;
        }
    }

    if (!loading) {
        progress.StepSubText(QStringLiteral("Programming Unit Details"));
        // The written address is the database's, whatever the unit reported. This is why the
        // operator was asked above when the two differed.
        const int base = GetLowestAddress();
        // For units without a high-byte value the word is the plain address.
        QString word = Number(base);
        bool written = true;
        if (IsModel720K()) {
            // With base address 5 and 3 transmissions the word is 5 + 3 * 256 = 773. The offset
            // goes into its own register instead.
            word = Number(base + TextToIntDef(FNumTx.trimmed(), 0) * 256);
            written = WriteSecondaryAddressRegister(FOutputOffset);
        } else if (FCapabilities.Output_Offset) {
            // The reverse of SplitConnectedAddressWord: address 5 and offset 24 give 6149. An
            // offset that is no number is written as 0.
            word = Number(base + TextToIntDef(FOutputOffset.trimmed(), 0) * 256);
        }
        // Tried even when the register write failed, so that the unit gets as much as possible.
        // Either failure leads to the single entry recorded below.
        if (!driver->ProgramUnitInfo(word, Number(GetSystemAddress()))) {
            ShowError(QStringLiteral("Error Programming UnitDetails. Error ") + driver->ErrorText());
            written = false;
        }
        if (!written)
            AddProgramFailure(StageUnitDetails);
        // A failed write does not stop the run. The recorded stage makes ProgramUnit return false
        // after the remaining settings have been sent.
        return GoOnRun;
    }
    if (FCapabilities.Output_Offset)
        SetOutputOffset(offsetText);
    // Here the high byte is stored as the number of transmissions, the counterpart of the word
    // built when programming.
    if (IsModel720K())
        SetNumTx(highByteText);
    return GoOnRun;
}

// False means that no reply could be read. A reply that arrived but is malformed or breaks the
// multiple-of-eight rule only brings a warning and still gives true, so the run continues with the
// text as returned.
bool TUnit::ReadSecondaryAddressRegister(QString& text)
{
    try {
        QString reply;
        if (!FDriver || !FDriver->ReadInt(QStringLiteral("FF"), reply, QStringLiteral("RE"))) {
            ShowError(QStringLiteral("Error reading Secondary Address."));
            return false;
        }
        bool ok = false;
        // The reply is hexadecimal, while the text handed back is decimal: "0018" becomes "24".
        const uint value = reply.trimmed().toUInt(&ok, 16);
        if (!ok || reply.trimmed().isEmpty()) {
            MessageDlg(QStringLiteral("The connected unit has an invalid Secondary Address. Reprogram the module "
                                      "with a valid Output Offset."),
                       TMsgDlgType::mtWarning, mbOK);
            // The raw reply is passed on unconverted. ReadUnitDetails counts text that is no
            // number as offset 0 when it checks the addresses.
            text = reply.trimmed();
            return true;
        }
        // Only the low byte is used, so the result lies between 0 and 255. A low byte of 14
        // hexadecimal is 20, which is not a multiple of 8 and brings the warning.
        text = Number(int(value & 0xFF));
        if ((value & 0xFF) % 8 != 0)
            MessageDlg(QStringLiteral("The connected unit has an invalid Secondary Address, indicated by an Output "
                                      "Offset of ") +
                           text + QStringLiteral(". Reprogram the module with a valid Output Offset."),
                       TMsgDlgType::mtWarning, mbOK);
        return true;
    } catch (const ECancelProgress&) {
        // A cancel must not be reported as a failed read, so it passes through ahead of the
        // general catch.
        throw;
    } catch (const std::exception&) {
        ShowError(QStringLiteral("Error reading Secondary Address."));
        return false;
    }
}

// The caller records the failure; this method only shows it and returns false.
bool TUnit::WriteSecondaryAddressRegister(const QString& offsetText)
{
    int offset = 0;
    // The write comes last in the chain, so empty, non-numeric or out-of-range text is refused
    // before anything is sent. The limit keeps the value within four hexadecimal digits: 24 is
    // sent as "0018" and 171 as "00AB".
    if (!ReadNumber(offsetText, offset) || offset < 0 || offset > 0xFFFF || !FDriver ||
        !FDriver->WriteInt(QStringLiteral("FF"), QStringLiteral("%1").arg(offset, 4, 16, QLatin1Char('0')).toUpper(),
                           QStringLiteral("WE"))) {
        ShowError(QStringLiteral("Error programming Secondary Address."));
        return false;
    }
    return true;
}

// The stage name is local to this source, so code elsewhere needs this method to record the stage
// under the same name.
void TUnit::AddUnitDetailsFailure()
{
    AddProgramFailure(StageUnitDetails);
}

// Asks at most one question about continuing, where ReadUnitDetails asks about each address
// separately. A system difference comes first, then the unit address, then the secondary one. The
// secondary difference counts only when programming, and quiet affects only loading. True means go
// on.
bool TUnit::ConfirmConnectedAddresses(bool loading, bool quiet, bool unitDiffers, bool systemDiffers,
                                      bool secondaryDiffers, int connectedSystemAddress)
{
    const auto confirmed = [](const QString& text) {
        return MessageDlg(text, TMsgDlgType::mtConfirmation, mbOKCancel) == mrOk;
    };
    if (loading) {
        if (systemDiffers) {
            // With quiet set, a unit address that also differs is not mentioned and the text
            // speaks of the system address alone.
            if (!confirmed(unitDiffers && !quiet
                               ? QStringLiteral("Warning! The connected units system and unit Addresses are not the "
                                                "same as those in the database.  Do you wish to continue Loading?")
                               : QStringLiteral("Warning! The connected units system address is not the same as the "
                                                "database address.  Do you wish to continue Loading?")))
                return false;
            if (MessageDlg(QStringLiteral("Do you wish to change the project system address to the unit system "
                                          "address?"),
                           TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
                if (TProject* project = GetProject())
                    project->SetSystemAddress(connectedSystemAddress);
            }
            // The unit address needs no further question, since the combined text has already
            // covered it.
            return true;
        }
        // The question appears only if the unit address differs and quiet is off; otherwise the
        // load is accepted without asking.
        return !unitDiffers || quiet ||
               confirmed(QStringLiteral("Warning! The connected units address is not the same as the database "
                                        "address.  Do you wish to continue Loading?"));
    }
    // The first difference that applies decides, so a differing secondary address goes unmentioned
    // when the system or unit address differs as well.
    if (systemDiffers)
        return confirmed(unitDiffers ? QStringLiteral("Warning! The connected units system and unit addresses are not "
                                                      "the same as those in the database.  Press OK to continue with "
                                                      "the configuration.")
                                     : QStringLiteral("Warning! The connected units system address is not the same as "
                                                      "the database address.  If you continue to program this unit "
                                                      "the system address will be modified."));
    if (unitDiffers)
        return confirmed(QStringLiteral("Warning! The connected units address is not the same as the database "
                                        "address.  If you continue to program this unit the address will be "
                                        "modified."));
    if (secondaryDiffers)
        return confirmed(QStringLiteral("Warning! The connected unit has a different secondary address to that stored "
                                        "in the database.  If you continue to program this unit the address will be "
                                        "modified."));
    return true;
}

// ---- Whether the unit may take the connected unit's addresses ----------------------------------------------

bool TUnit::CheckConnectedAddresses(const QString& addressText, int secondary, bool ask, bool newUnit)
{
    // Units with a virtual address follow the serial rules and the others the radio rules. Address
    // text that is no number is passed on as -1.
    const int address = TextToIntDef(addressText.trimmed(), -1);
    return HasVirtualAddress() ? CheckConnectedSerialAddresses(address, secondary, ask, newUnit)
                               : CheckConnectedRadioAddresses(address, secondary, ask, newUnit);
}

namespace {

// The list's table of the units at the addresses the unit would take.
std::unique_ptr<TUnitAddressItemList> AddressTable(const TUnit& unit, int address)
{
    // Without a unit list an empty table is returned, so the callers' loops do not run. The caller
    // owns the table and must keep it while it uses entries from it.
    const TUnits* units = TUnits::AsUnits(unit.GetUnitList());
    return units ? units->AddressItemsForUnit(&unit, address) : std::make_unique<TUnitAddressItemList>();
}

// Address 5 with secondary address 24 gives "The connected serial unit has a unit address of 5
// (24), ", to which the caller adds the reason.
QString OpeningLine(const QString& kind, int address, int secondary)
{
    return QStringLiteral("The connected ") + kind + QStringLiteral(" unit has a unit address of ") + Number(address) +
           QStringLiteral(" (") + Number(secondary) + QStringLiteral("), ");
}

// Used when the secondary address is -1. The last argument is the closing question, which differs
// slightly between the serial and the radio check.
QString UnsetSecondaryQuestion(const QString& kind, int address, const QString& last)
{
    return QStringLiteral("The connected ") + kind + QStringLiteral(" unit has a unit address of ") + Number(address) +
           CRLF + QStringLiteral(" but the seondary address is not set. ") + CRLF +
           QStringLiteral(" please check this unit is the correct unit for this configuration") + CRLF + CRLF + last;
}

// Accepts a null entry and gives an empty name for it.
QString NameAt(const TUnitAddressItem* entry)
{
    return entry ? entry->Name : QString();
}

} // namespace

// Radio units at the wanted addresses refuse the load outright, even with ask set. A clash with
// another serial unit is put to the operator with ask, refused for a new unit, and for an existing
// unit accepted only if its addresses already match the database.
bool TUnit::CheckConnectedSerialAddresses(int address, int secondary, bool ask, bool newUnit)
{
    const std::unique_ptr<TUnitAddressItemList> table = AddressTable(*this, address);
    const QString opening = OpeningLine(QStringLiteral("serial"), address, secondary);
    for (int i = 0; i < table->Count(); ++i) {
        const TUnitAddressItem* entry = table->Item(i);
        // The table can hold entries without a unit as well as this unit's own; neither counts as
        // a conflict.
        if (entry->Unit && entry->Unit != this && entry->Unit->HasRadioAddress()) {
            ShowError(opening + CRLF + QStringLiteral(" but a required address is used by the radio unit ") +
                      entry->Name + CRLF + CRLF + QStringLiteral("Cannot load the unit into this address."));
            return false;
        }
    }
    const TUnitAddressItem* found = nullptr;
    // An unset secondary address leaves nothing to compare, so the clash search is skipped. A Yes
    // leaves found null and the load is accepted.
    if (secondary == -1) {
        if (MessageDlg(UnsetSecondaryQuestion(QStringLiteral("serial"), address, QStringLiteral("Continue to load?")),
                       TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
            return false;
    } else {
        // The search gives a position and VirtualItemAt turns it into an entry. The pointer
        // belongs to table and is valid only as long as that is.
        found = VirtualItemAt(*table, FindVirtualItemClash(*table, this, address, secondary));
        // The secondary address of a serial unit has to be that of its host. For a new unit a
        // mismatch is refused before the clash is considered.
        if (newUnit && secondary != GetParentAddress()) {
            ShowError(opening + CRLF + QStringLiteral(" the host unit must have an address of ") + Number(secondary));
            return false;
        }
    }
    if (!found)
        return true;
    if (ask)
        return MessageDlg(opening + QStringLiteral(" but a required address is used by serial unit ") + NameAt(found) +
                              CRLF + CRLF + QStringLiteral("Continue load anyway?"),
                          TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
    if (newUnit) {
        ShowError(opening + QStringLiteral(" but a required address is used by serial unit ") + NameAt(found) + CRLF +
                  CRLF + QStringLiteral("Can not load into this address."));
        return false;
    }
    // Reached only by an existing unit with a clash. If the connected unit carries the addresses
    // the database already gives it, loading adds no new conflict and is allowed.
    if (GetAddressText().trimmed() != Number(address) || secondary != GetParentAddress()) {
        ShowError(QStringLiteral("The attached unit has a different address to that in the database") + CRLF + CRLF +
                  QStringLiteral("       Database: Address = ") + Number(GetLowestAddress()) +
                  QStringLiteral(", Secondary Address =") + Number(GetSecondaryAddress()) + CRLF +
                  QStringLiteral(" Connected Unit: Address = ") + Number(address) +
                  QStringLiteral(", Secondary Address =") + Number(secondary) + CRLF +
                  QStringLiteral("Can not load into this address!"));
        return false;
    }
    return true;
}

// The counterpart for radio units: a serial unit or a radio unit of another class at the wanted
// addresses refuses the load whatever ask says. Unlike the serial check it makes no exception for
// an existing unit, so newUnit plays no part.
bool TUnit::CheckConnectedRadioAddresses(int address, int secondary, bool ask, bool newUnit)
{
    Q_UNUSED(newUnit);
    const std::unique_ptr<TUnitAddressItemList> table = AddressTable(*this, address);
    const QString opening = OpeningLine(QStringLiteral("radio"), address, secondary);
    for (int i = 0; i < table->Count(); ++i) {
        const TUnitAddressItem* entry = table->Item(i);
        if (entry->Unit && entry->Unit != this && entry->Unit->HasVirtualAddress()) {
            ShowError(opening + CRLF + QStringLiteral(" but a required address is used by serial unit") + entry->Name +
                      CRLF + CRLF + QStringLiteral("Cannot load the unit into this address."));
            return false;
        }
    }
    if (const TUnitAddressItem* other = RadioItemAt(*table, FindRadioItemOfOtherClass(*table, this))) {
        ShowError(opening + CRLF + QStringLiteral(" but a required address is used by the radio unit") + other->Name +
                  CRLF + CRLF + QStringLiteral("Cannot load the unit into this address."));
        return false;
    }
    const TUnitAddressItem* found = nullptr;
    // A unit without a secondary address is compared by its address alone. With one, the pair of
    // address and secondary address decides, and -1 turns the search into a question.
    if (!HasSecondaryAddress()) {
        found = RadioItemAt(*table, FindRadioItemHoldingAddress(*table, this, address));
    } else if (secondary == -1) {
        if (MessageDlg(UnsetSecondaryQuestion(QStringLiteral("radio"), address, QStringLiteral("Continue to load?.")),
                       TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
            return false;
    } else {
        found = RadioItemAt(*table, FindRadioItemClash(*table, this, address, secondary));
    }
    if (!found)
        return true;
    const QString clash =
        opening + CRLF + QStringLiteral(" but a required address is used by radio unit ") + NameAt(found) + CRLF + CRLF;
    // ReadUnitDetails passes false for ask, so during a load a clash goes on to the refusal below.
    if (ask)
        return MessageDlg(clash + QStringLiteral("Continue load anyway?"), TMsgDlgType::mtConfirmation, mbYesNo) ==
               mrYes;
    ShowError(clash + QStringLiteral("Cannot load the unit into this address."));
    return false;
}

// ---- The smaller operations ---------------------------------------------------------------------------------------

bool TUnit::ReadFirmwareVersionText(QString& text)
{
    // Runs without progress captions. A port that does not open or a failed log-on gives false
    // without a message from here; the error text below appears only if the version request itself
    // fails.
    bool read = false;
    TUnitDriverRun run(*this, false);
    if (run.Open() && run.LogOn(QString())) {
        IUnitDriver& driver = run.Driver();
        QString reply;
        // These two model codes answer with text that is used as it stands, while the others
        // return a short value that is formatted first.
        if (FModelCode == QLatin1String("720K") || FModelCode == QLatin1String("720K2")) {
            read = driver.Read(QStringLiteral("rv"), QStringLiteral("rv") + CRLF, reply);
            if (read)
                text = reply;
        } else {
            read = driver.ReadInt(QString(), reply, QStringLiteral("rv"));
            if (read) {
                // The second character is replaced, not moved along: a reply of "123" becomes
                // "1.3" and the result "T360U 1.3". A single character is left alone.
                if (reply.size() > 1)
                    reply[1] = QLatin1Char('.');
                text = QStringLiteral("T360U ") + reply;
            }
        }
        if (!read)
            ShowError(QStringLiteral("Error Reading Firmware Version. Check module for correct connections."));
    }
    run.Close(false);
    run.Unload(false);
    return read;
}

// Opens, logs on and closes again for this one command. The error message covers a failed write
// only; failing to open or log on just gives false.
bool TUnit::SetUnitToneReversals(bool on)
{
    const QString command = on ? QStringLiteral("o3") : QStringLiteral("o4");
    bool written = false;
    TUnitDriverRun run(*this, false);
    if (run.Open() && run.LogOn(QString())) {
        written = run.Driver().Write(command, command);
        if (!written)
            ShowError(QStringLiteral("Error communicating with module. Power down module if reversals is on."));
    }
    run.Close(false);
    run.Unload(false);
    return written;
}

// Wraps a caller's work in a complete run. The driver reference is valid only during the call, so
// the operation must not keep it. If the operation throws, the destructor of the run still closes
// the port and unloads the library.
bool TUnit::RunDriverOperation(bool logOn, const std::function<bool(IUnitDriver& driver)>& operation)
{
    bool result = false;
    {
        TUnitDriverRun run(*this, false);
        // With logOn false the operation works on the open port without a log-on. An empty
        // function is not called and gives false.
        if (run.Open() && (!logOn || run.LogOn(QString())) && operation)
            result = operation(run.Driver());
        run.Close(false);
        run.Unload(false);
    }
    return result;
}

// Shows the error and gives up the connection at once. Afterwards FDriver is empty, so the driver
// operations below return false. Without a driver only the message remains.
void TUnit::ReportDriverError(const QString& message)
{
    ShowError(message);
    if (!FDriver)
        return;
    // Taken out of the unit before closing, so that a run still in progress finds no driver and
    // does not close or unload it again.
    std::unique_ptr<IUnitDriver> driver = std::move(FDriver);
    driver->CloseCommPort();
    Beep();
    driver->Unload();
}

// ---- Driver operations ------------------------------------------------------------------------------------------

bool TUnit::ProgramUpdateTime(const QString& time, int ioCode, int number)
{
    // Like the three operations after it, this works only while a run holds the driver. Without
    // one it returns false and sends nothing.
    return FDriver && FDriver->ProgramUpdateTime(time, ioCode, number);
}

bool TUnit::ReadUpdateTime(QString& time, int ioCode, int number)
{
    return FDriver && FDriver->ReadUpdateTime(time, ioCode, number);
}

bool TUnit::ProgramSetpoint(const QString& low, const QString& high, int number)
{
    return FDriver && FDriver->ProgramSetpoint(low, high, number);
}

bool TUnit::ReadSetpoint(QString& low, QString& high, int number)
{
    return FDriver && FDriver->ReadSetpoint(low, high, number);
}

// This and the five methods after it return false and leave their reference arguments untouched,
// so a caller has to test the result before using the texts.
bool TUnit::GetUpdateTimeValue(QString&, quint8, bool, QString&, QString&)
{
    return false;
}

bool TUnit::GetDinDebounceValue(QString&, QString&, QString&)
{
    return false;
}

bool TUnit::GetAinDebounceValue(QString&, QString&, QString&)
{
    return false;
}

bool TUnit::GetSensitivityValue(QString&, QString&, QString&, int)
{
    return false;
}

bool TUnit::GetSetpointValue(QString&, QString&, QString&)
{
    return false;
}

bool TUnit::GetPulsedRateValue(QString&, QString&, QString&, int)
{
    return false;
}
