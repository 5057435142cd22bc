// The 720R-MT load sequence and input readings.
#include "devices/r720/Unit720RMT.h"

#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "legacy/io/PulsedRate.h"
#include "project/units/AddressesObject.h"

using namespace R720;

namespace {

// The rotary switch tables a unit in its factory state holds.
const QList<QList<quint16>> DefaultRotaryTables = {
    {0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000, 0x9000, 0xA000, 0xB000},
    {0x4000, 0x4CCC, 0x5999, 0x6666, 0x7333, 0x8000, 0x8CCC, 0x9999, 0xA666, 0xB333},
    {0x4000, 0x4666, 0x5333, 0x6000, 0x6CCC, 0x7AAA, 0x8666, 0x9333, 0xA000, 0xACCC},
    {0x4666, 0x5333, 0x6000, 0x6CCC, 0x7AAA, 0x8666, 0x9333, 0xA000, 0xACCC, 0xBAAA},
};

// The last mapping register of a unit in its factory state, and its
// scripts pointer.
constexpr int FactoryMappingsStart = 32;
constexpr int FactoryMappingsEnd = 56;

} // namespace

bool TUnit720RMT::LoadFromUnit(bool newUnit)
{
    // Chosen before the first read, because the register reads in the load steps pass no space of
    // their own. ReadInputValues differs: it names its space on each read.
    SetReadSpace(QStringLiteral("RE"));
    TFlagGuard loading(LoadingFlag());
    TheProgress().SetMainText(QStringLiteral("Loading Unit"));
    if (!RunOperationWithParam(
            quint8(newUnit), false, [this](quint8 argument) { return LoadUnitStep(argument); }, 41))
        return false;
    StepText(QStringLiteral("Decompiling configuration"));
    // The callback is needed because sensitivities and set points go to the unit's input objects,
    // while the rest is written to the block maps.
    FConfiguration.DecompileInto(*FBlockMaps, [this](const T720RMTSettings& settings) { TakeDecompiledIO(settings); });
    bool result = true;
    try {
        // A failure here is shown and remembered in result instead of returning at once, since
        // what follows depends on newUnit.
        AdoptConnectedAddress(newUnit);
    } catch (const EAddressError& e) {
        ShowError(e.Message());
        result = false;
    } catch (const Exception&) {
        ShowError(QStringLiteral("Invalid read of unit address."));
        result = false;
    }
    // A new unit without a usable address is given up before anything is saved. An existing unit
    // carries on: its maps are saved, and the caller still gets false.
    if (newUnit && !result)
        return false;
    // Comes after the address has been adopted, as the records it moves are keyed by address.
    MoveAddressKeyedRecords();
    FBlockMaps->SetModified(true);
    FBlockMaps->SaveToFile();
    ShortBeep();
    return result;
}

void TUnit720RMT::TakeDecompiledIO(const T720RMTSettings& settings)
{
    if (TPulsedInputCountLow16RMT* pin = GetPulseInput(1))
        pin->SetSensitivityFromWord(settings.Pin1Sensitivity);
    if (TPulsedInputCountLow16RMT* pin = GetPulseInput(2))
        pin->SetSensitivityFromWord(settings.Pin2Sensitivity);
    if (TSetPointUnitTempRMT* point = GetUnitTempSetPoint())
        point->SetFromRaw(settings.UnitTempSetPoints.at(0), settings.UnitTempSetPoints.at(1));
    if (TSetPointBatteryLowRMT* point = GetBatterySetPoint())
        point->SetFromRaw(settings.BatterySetPoints.at(0), settings.BatterySetPoints.at(1));
    // Used for the inputs whose sensitivity is kept as text. A null input, or one without a
    // sensitivity object, leaves own null and nothing is written.
    const auto sensitivity = [](const TInputOutput* input, quint16 word) {
        if (TSensitivity* own = input ? input->GetSensitivity() : nullptr)
            own->SetValue(SensitivityRawToText(word));
    };
    sensitivity(GetAnalogueInput(), settings.AnalogueSensitivity);
    sensitivity(GetThermocoupleInput(), settings.ThermocoupleSensitivity);
    sensitivity(GetBatteryInput(), settings.BatterySensitivity);
    sensitivity(GetUnitTemperatureInput(), settings.UnitTempSensitivity);
}

// One pass of the serial load, run by LoadFromUnit, with argument carrying newUnit as 0 or 1. The
// memory state is checked first, then the unit's details are read, then its settings; the first
// step that returns false ends the pass. The details must precede the settings, because the
// factory load builds its chain from the connected unit's address.
bool TUnit720RMT::LoadUnitStep(quint8 argument)
{
    try {
        if (!CheckMemoryState(false))
            return false;
        if (!ReadConnectedUnitDetails(true, argument != 0))
            return false;
        return ReadUnitSettings();
    } catch (const E720RMTDecompile&) {
        // Passed on to the caller instead of being turned into false. This handler has to stay
        // above the one for Exception, since the first matching handler wins and the general
        // message would replace this error.
        throw;
    } catch (const E720RMTDecompileNotsupported&) {
        ShowError(QStringLiteral("Unsupported configuration"));
        return false;
    } catch (const ECancelProgress&) {
        // Cancelling is the user's own choice, so the load ends without an error message.
        return false;
    } catch (const Exception&) {
        ShowError(QStringLiteral("Error loading unit"));
        return false;
    }
}

// Wraps ReadByteRegister for the table readers, which want a plain function that delivers a byte.
// It shows no message itself; on false the caller reports which table failed. The lambda holds
// this, so it must not outlive the unit.
TRegisterReader TUnit720RMT::PlainReader()
{
    return [this](int reg, quint8& byte) {
        int value = 0;
        if (!ReadByteRegister(reg, value))
            return false;
        byte = quint8(value & 0xFF);
        return true;
    };
}

// Reads the configuration tables first, by the factory or the user route, and then the single
// settings at their fixed registers. Each read stops the whole load on failure, so a true result
// means that every setting needed for this unit was read or given its default.
bool TUnit720RMT::ReadUnitSettings()
{
    T720RMTSettings& s = FConfiguration.Settings;
    if (!(IsFactoryDefault() ? LoadFactoryConfiguration() : LoadUserConfiguration()))
        return false;
    const auto byte = [this](int reg, quint8& value, const char* error, const char* step) {
        return ReadByteStepToByte(reg, value, QString::fromLatin1(error), QString::fromLatin1(step));
    };
    const auto word = [this](int reg, quint16& value, const char* error, const char* step) {
        return ReadWordStepTo16(reg, value, QString::fromLatin1(error), QString::fromLatin1(step));
    };
    if (!byte(RegThermocoupleType, s.ThermocoupleType, "Error Loading thermocouple type", "Thermocouple Type") ||
        !word(96, s.AnalogueSensitivity, "Error Loading analogue sensitivty", "Sensitivty: analogue") ||
        !word(103, s.ThermocoupleSensitivity, "Error Loading thermocouple sensitivty", "Sensitivty: thermocouple"))
        return false;
    // A unit in its factory state with a thermocouple sensitivity under 33 gets 983 instead: 32
    // becomes 983, while 33 is kept. A user configuration keeps whatever was read, even 0.
    if (IsFactoryDefault() && s.ThermocoupleSensitivity < 33)
        s.ThermocoupleSensitivity = 983;
    if (!word(110, s.UnitTempSensitivity, "Error Loading unit temperature sensitivty",
              "Sensitivty: unit temperature") ||
        !word(0x73, s.BatterySensitivity, "Error Loading battery sensitivty", "Sensitivty: battery") ||
        !word(118, s.Pin1Sensitivity, "Error Loading: pulsed input 1 sensitivty", "Sensitivty: Pin1") ||
        !word(120, s.Pin2Sensitivity, "Error Loading: pulsed input 2 sensitivty", "Sensitivty: Pin2"))
        return false;
    // These four reads go without a step text of their own, so the text is set once here and one
    // message serves them all.
    StepText(QStringLiteral("Loading: setpoints"));
    if (!ReadWordRegister16(936, s.UnitTempSetPoints[0]) || !ReadWordRegister16(938, s.UnitTempSetPoints[1]) ||
        !ReadWordRegister16(940, s.BatterySetPoints[0]) || !ReadWordRegister16(942, s.BatterySetPoints[1])) {
        ShowError(QStringLiteral("Error loading setpoints"));
        return false;
    }
    // Periods in the image's order: thermocouple, unit temperature, supply
    // and Ain1 samples, thermocouple, unit temperature and Ain1 warm-ups.
    if (!byte(126, s.Din1Debounce, "Error Loading Din1 debounce", "Debounce: Din1") ||
        !byte(127, s.Din2Debounce, "Error Loading Din2 debounce", "Debounce: Din2") ||
        !word(92, s.Periods[3], "Error Loading Ain1 sample rate", "Sample Rate: Ain1") ||
        !word(99, s.Periods[0], "Error Loading Thermo-couple sample rate", "Sample Rate: Thermo-couple") ||
        !word(106, s.Periods[1], "Error Loading Unit Temperature sample rate", "Sample Rate: Unit Temperature") ||
        !word(113, s.Periods[2], "Error Loading Supply sample rate", "Sample Rate: Battery/Supply") ||
        !word(101, s.Periods[4], "Error Loading Thermo-couple warm up period", "Warm up Period: Thermo-couple") ||
        !word(108, s.Periods[5], "Error Loading Unit Temperature warm up period", "Warm up Period: Unit Temperature") ||
        !word(94, s.Periods[6], "Error Loading Ain1 warm up period", "Warm up Period: Ain1") ||
        !byte(98, s.ChangeCounts[0], "Error Loading Ain1 change count", "Change Count: Ain1") ||
        !byte(0x69, s.ChangeCounts[1], "Error Loading Thermo-couple change count", "Change Count: Thermo-couple"))
        return false;
    // No register is read for the last two change counts; they are set to 0 so that they hold a
    // defined value.
    s.ChangeCounts[2] = 0;
    s.ChangeCounts[3] = 0;
    if (!word(122, s.PostLinOffset, "Error Loading Post-linearisation offset", "Post-linearisation: offset") ||
        !word(124, s.PostLinSlope, "Error Loading Post-linearisation slope", "Post-linearisation: slope"))
        return false;
    // The factory route fills in the default tables without reading them from the unit.
    if (IsFactoryDefault())
        s.RotaryTables = DefaultRotaryTables;
    else if (!ReadRotaryTables())
        return false;
    // The low three bits select the type and only value 5 needs tables. Bit 0x80 decides about the
    // cold junction table: 0x05 reads all three tables, 0x85 only the two linearisation tables,
    // and 0x03 none.
    if ((s.ThermocoupleType & 0x07) == 5) {
        if ((s.ThermocoupleType & 0x80) == 0 &&
            !ReadWordArrayStep(184, s.ColdJunction, QStringLiteral("Error Loading cold junction table"),
                               QStringLiteral("Cold Junction Table"), TBlockMaps720RMT::ColdJunctionWords))
            return false;
        if (!ReadWordArrayStep(210, s.Linearisation1, QStringLiteral("Error Loading linearisation table"),
                               QStringLiteral("Linearisation Table"), TBlockMaps720RMT::LinearisationPoints) ||
            !ReadWordArrayStep(312, s.Linearisation2, QStringLiteral("Error Loading linearisation table"),
                               QStringLiteral("Linearisation Table"), TBlockMaps720RMT::LinearisationPoints))
            return false;
    }
    return true;
}

// Overwrites the words of the four tables in place, so RotaryTables must already hold four lists
// of at least RotaryWords entries. Each table is a progress step of its own, and the first failure
// ends the reading.
bool TUnit720RMT::ReadRotaryTables()
{
    for (int table = 0; table < 4; ++table) {
        QList<quint16>& words = FConfiguration.Settings.RotaryTables[table];
        const bool ok = RunStep(QStringLiteral("Rotary switch table"),
                                QStringLiteral("Error Loading Rotary Switch Table"), [this, table, &words] {
                                    // The tables are interleaved: the four words for one switch
                                    // position lie side by side, two registers each, and the next
                                    // position starts 8 registers on. Table 2, position 3 is thus
                                    // read at RegRotaryTables + 4 + 24 = RegRotaryTables + 28.
                                    for (int i = 0; i < TBlockMaps720RMT::RotaryWords; ++i)
                                        if (!ReadWordRegister16(RegRotaryTables + 2 * table + 8 * i, words[i]))
                                            return false;
                                    return true;
                                });
        if (!ok)
            return false;
    }
    return true;
}

// Reads the raw tables of a configured unit into FConfiguration.Tables: pointers first, then
// chains, mappings and scripts, and finally the shared processing in ReadTimersAndProcess. Clear
// comes first so that nothing from an earlier load mixes with the new tables.
bool TUnit720RMT::LoadUserConfiguration()
{
    FConfiguration.Clear();
    T720RMTTables& tables = FConfiguration.Tables;
    int mappings = 0;
    int scripts = 0;
    if (!ReadWordStep(RegMappingsPointer, mappings, QStringLiteral("Error reading mapping location"),
                      QStringLiteral("Start of mappings")) ||
        !ReadWordStep(RegScriptsPointer, scripts, QStringLiteral("Error reading script location"),
                      QStringLiteral("Start of scripts")))
        return false;
    // Stored before CheckPointers, which takes no arguments and works on the configuration itself.
    // The readers below use these fields, not the local variables.
    tables.MappingsPointer = mappings;
    tables.ScriptsPointer = scripts;
    StepText(QStringLiteral("Checking script and mapping locations"));
    if (!FConfiguration.CheckPointers())
        return false;
    const TRegisterReader read = PlainReader();
    StepText(QStringLiteral("Loading: Chains"));
    if (!ReadChainTable(read, tables, tables.Chains)) {
        ShowError(QStringLiteral("Error reading chains. Read adorted"));
        return false;
    }
    StepText(QStringLiteral("Loading: Mappings"));
    // Mappings end where the scripts begin, but only when both pointers are non-negative;
    // otherwise -1 is passed and RegLastConfiguration is the remaining bound.
    const int stop = tables.MappingsPointer >= 0 && tables.ScriptsPointer >= 0 ? tables.ScriptsPointer : -1;
    if (!ReadMappingTable(read, tables.MappingsPointer, stop, RegLastConfiguration, tables.Mappings)) {
        ShowError(QStringLiteral("Error reading mappings. Read adorted"));
        return false;
    }
    StepText(QStringLiteral("Loading: Scripts"));
    if (!ReadScriptTable(read, tables.ScriptsPointer, tables.MappingsPointer, tables.Scripts)) {
        ShowError(QStringLiteral("Error reading scripts. Read adorted"));
        return false;
    }
    return ReadTimersAndProcess();
}

// The common tail of the factory and user loads, which must have filled the chains, mappings and
// scripts in Tables before. The timer words are kept twice, raw in Tables and as the Timers
// object, so both must be set together. Processing stops at the first stage that fails.
bool TUnit720RMT::ReadTimersAndProcess()
{
    QList<quint16> timers;
    if (!ReadWordArrayStep(RegTimers, timers, QStringLiteral("Error loading timers"), QStringLiteral("Loading: Timers"),
                           TTimers::MaxTimers))
        return false;
    FConfiguration.Tables.Timers = timers;
    FConfiguration.Timers.SetWords(timers);
    StepText(QStringLiteral("Processing: Chains"));
    if (!FConfiguration.ProcessChains())
        return false;
    StepText(QStringLiteral("Processing: Scripts"));
    if (!FConfiguration.ProcessScripts())
        return false;
    StepText(QStringLiteral("Processing: Mappings"));
    return FConfiguration.ProcessMappings();
}

// Builds what a configured unit would supply by pointer: the chain table is made up here, the
// mappings are read from their fixed place and the scripts are empty.
bool TUnit720RMT::LoadFactoryConfiguration()
{
    FConfiguration.Clear();
    T720RMTTables& tables = FConfiguration.Tables;
    tables.ChainsPointer = -1;
    // The factory mappings go to the unit one above this one; above 127
    // (no unit address) they go to unit 1.
    const int address = ConnectedUnit().UnitAddress + 1;
    // One address byte followed by a zero byte. A unit at address 5 gives the bytes 6, 0; at
    // address 127 the sum 128 is out of range and the bytes are 1, 0.
    tables.Chains = QByteArray(1, char(address >= 1 && address <= 127 ? address : 1)) + QByteArray(1, '\0');
    tables.MappingsPointer = FactoryMappingsStart;
    tables.ScriptsPointer = FactoryMappingsEnd;
    const TRegisterReader read = PlainReader();
    StepText(QStringLiteral("Loading: Mappings"));
    if (!ReadMappingTable(read, FactoryMappingsStart, -1, FactoryMappingsEnd, tables.Mappings)) {
        ShowError(QStringLiteral("Error reading mappings. Read adorted"));
        return false;
    }
    StepText(QStringLiteral("Loading: Scripts"));
    tables.Scripts.clear();
    return ReadTimersAndProcess();
}

// ---- Input readings ----------------------------------------------------------------------------------------

bool TUnit720RMT::ReadInputValues(QList<int>& values, const std::function<void()>& onRead)
{
    // The list is indexed by register number, not by reading order, so every entry of
    // InputRegisters must lie below InputRegisterCount. Entries that are not read stay -1, also
    // after a failure part of the way through, when the values read before it are kept.
    values = QList<int>(InputRegisterCount, -1);
    if (!OpenAndLogOn(GetProjectCommPort()))
        return false;
    bool all = true;
    try {
        for (const int reg : InputRegisters) {
            if (onRead)
                onRead();
            int value = 0;
            if (!ReadIntSpace(reg, value, QStringLiteral("RZ"))) {
                all = false;
                break;
            }
            values[reg] = value;
        }
    } catch (...) {
        // Covers anything thrown by a read or by onRead, so that the connection does not stay
        // open; the exception then goes on to the caller.
        CloseConnection();
        throw;
    }
    // Closed before the message, so the connection is not held while the error is shown.
    CloseConnection();
    if (!all)
        ShowError(QStringLiteral("Serial communications interupted!"));
    return all;
}

void TUnit720RMT::SetUpReadInputConversions(TUnitConversionObj& ain1, TUnitConversionObj& thermocouple,
                                            TUnitConversionObj& unitTemperature, TUnitConversionObj& supply)
{
    // The fill comes last so that the allowed units and the default are already in place when the
    // combo is built.
    const auto setUp = [](TUnitConversionObj& conversion, TDisplayUnitSet allowed, TDisplayUnits unit) {
        conversion.AllowedUnits = allowed;
        conversion.DefaultUnit = unit;
        conversion.FillDisplayUnitCombo();
    };
    setUp(ain1, 30, TDisplayUnits::DU_mA);
    setUp(thermocouple, 30, TDisplayUnits::DU_Percentage);
    setUp(unitTemperature, 158, TDisplayUnits::DU_DegC);
    setUp(supply, 94, TDisplayUnits::DU_V);
}
