// The bus parameters of the master record: their defaults per baud rate, the
// target rotation time (Ttr) from the bus parameters and the configured
// slaves, the watchdog of the slaves (WD_Fact_1 x WD_Fact_2 x 10 ms) and the
// master's Data_Control_Time derived from it.
#include "gateways/images/WireBytes.h"
#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusModules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Ties the baud rate code of the master record to its bit rate and to the key for a GSD file's
// MaxTsdr. The codes have gaps (no 5 and no 10), so the table is searched by code and not indexed.
struct TBaudRate
{
    int Code;
    qint64 BitRate;
    TGSDBaudRate GSDRate;
};

constexpr TBaudRate BaudRates[] = {
    {0, 9600, gbr9k6},    {1, 19200, gbr19k2}, {2, 93750, gbr93k75}, {3, 187500, gbr187k5}, {4, 500000, gbr500k},
    {6, 1500000, gbr1M5}, {7, 3000000, gbr3M}, {8, 6000000, gbr6M},  {9, 12000000, gbr12M}, {11, 45450, gbr45k45},
};

// An unknown code throws instead of falling back to some rate, so every calculation that needs the
// bit rate stops here.
const TBaudRate& BaudRateOf(int code)
{
    for (const TBaudRate& rate : BaudRates) {
        if (rate.Code == code)
            return rate;
    }
    throw EUserConfigError(QStringLiteral("Invalid Baud Rate."));
}

// The "Single Master" values of a baud rate code.
struct TSingleMaster
{
    int Code;
    quint16 Tsl, MaxTsdr;
    quint8 Tset, Tqui, MaxRetryLimit;
    int Constant;
};

// Covers the same codes as BaudRates. A code added only there would be calculated with
// UserDefinedConstant and the timing values already in the record.
constexpr TSingleMaster SingleMasterValues[] = {
    {0, 100, 60, 1, 0, 1, 317},   {1, 100, 60, 1, 0, 1, 317},  {2, 100, 60, 1, 0, 1, 317},
    {3, 100, 60, 1, 0, 1, 317},   {4, 200, 100, 1, 0, 1, 417}, {6, 300, 150, 1, 0, 1, 517},
    {7, 400, 250, 4, 3, 2, 657},  {8, 600, 450, 8, 6, 3, 901}, {9, 1000, 800, 16, 9, 4, 1361},
    {11, 640, 400, 1, 0, 1, 857},
};

// The constant part of Ttr when no row of SingleMasterValues is applied, as with any profile other
// than 0.
constexpr int UserDefinedConstant = 2000;

// Rounds to the nearest integer, halves to the even one.
qint64 RoundHalfEven(double value)
{
    // 2.5 gives 2 and 3.5 gives 4; 2.6 gives 3.
    const double floor = std::floor(value);
    const double fraction = value - floor;
    auto rounded = static_cast<qint64>(floor);
    if (fraction > 0.5 || (fraction == 0.5 && rounded % 2 != 0))
        ++rounded;
    return rounded;
}

} // namespace

qint64 TProfibusDatabase::BaudRateValue(int code)
{
    return BaudRateOf(code).BitRate;
}

void TProfibusDatabase::SetDefaults()
{
    using namespace ProfibusMaster;
    // Starts at BusParaLen, so the bytes in front of it, among them the slave count, are kept.
    for (int n = BusParaLen; n < RecordSize; ++n)
        SetMasterByte(n, 0);
    SetMasterWord(BusParaLen, 96);
    SetMasterByte(FDLAdd, 0);
    // Code 6 is 1.5 Mbit/s in BaudRates.
    SetMasterByte(BaudRate, 6);
    SetMasterWord(MinTsdr, 11);
    SetMasterByte(G, 10);
    SetMasterByte(HSA, 126);
    SetMasterWord(MinSlaveInterval, 1);
    SetMasterWord(PollTimeout, 10);
    SetMasterByte(AlarmMax, 32);
    SetMasterByte(MaxUserGlobalControl, 1);
    SetMasterWord(MasterUserDataLen, 64);
    SetHeaderWireBytes(*this, MasterClass2Name, StringToWireBytes(QStringLiteral("AnyBus-M DPV"), Class2NameSize));
    SetMasterByte(86, 24);
    SetMasterByte(87, 240);
    // Comes last because it reads the baud rate and the minimum slave interval set above. If it
    // throws, the record is put back to these defaults, not to what it held before them.
    CalcBusParameters();
}

// Takes the header words together with the watchdog members and the modified flag, so that
// RestoreMasterState can undo a calculation that failed halfway.
TProfibusDatabase::TMasterState TProfibusDatabase::SaveMasterState() const
{
    TMasterState state;
    state.Header = GetHeaderWords();
    state.Watchdog = FWatchdog;
    state.WDFact1 = FWDFact1;
    state.WDFact2 = FWDFact2;
    state.TargetRotationMs = FTargetRotationMs;
    state.WatchdogMs = FWatchdogMs;
    state.Modified = IsModified();
    return state;
}

void TProfibusDatabase::RestoreMasterState(const TMasterState& state)
{
    using namespace ProfibusMaster;
    // The slave count is the records', not the state's.
    for (int n = BusParaLen; n < RecordSize && n / 2 < state.Header.size(); ++n) {
        const quint16 word = state.Header[n / 2];
        // Each word holds two bytes, the high one at the even position: byte 5 is the low half of
        // word 2.
        SetMasterByte(n, static_cast<quint8>(n % 2 == 0 ? word >> 8 : word & 0xFF));
    }
    FWatchdog = state.Watchdog;
    FWDFact1 = state.WDFact1;
    FWDFact2 = state.WDFact2;
    FTargetRotationMs = state.TargetRotationMs;
    FWatchdogMs = state.WatchdogMs;
    // Set after the byte writes, so that the saved flag is the one that remains.
    SetModified(state.Modified);
}

void TProfibusDatabase::CalcBusParameters()
{
    // The calculation writes timing values before it knows whether a watchdog can be found, so a
    // failure has to be rolled back. The slaves' records are not part of the state; they are
    // written only after ComputeWatchdog has succeeded.
    const TMasterState before = SaveMasterState();
    try {
        CalcBusParametersOnce();
    } catch (...) {
        RestoreMasterState(before);
        throw;
    }
}

void TProfibusDatabase::CalcBusParametersOnce()
{
    using namespace ProfibusMaster;
    // Without an owner the profile counts as 0, the one that takes its timing from the table. With
    // any other profile the Tsl, MaxTsdr, Tset, Tqui and retry limit in the record stand as they
    // are.
    const int profile = FOwner != nullptr ? FOwner->GetBusParameterProfile() : 0;
    const int code = GetBaudRate();
    int constant = UserDefinedConstant;
    if (profile == 0) {
        for (const TSingleMaster& values : SingleMasterValues) {
            if (values.Code != code)
                continue;
            SetMasterWord(Tsl, values.Tsl);
            SetMasterWord(MaxTsdr, values.MaxTsdr);
            SetMasterByte(Tset, values.Tset);
            SetMasterByte(Tqui, values.Tqui);
            SetMasterByte(MaxRetryLimit, values.MaxRetryLimit);
            SetMasterWord(MinTsdr, 11);
            constant = values.Constant;
        }
    }
    // TId1 and TId2 follow from the values just set, and TId1 must be stored before the rotation
    // time is calculated from it. At code 6 it is 35 + 2 * 1 + 0 = 37.
    SetMasterWord(TId1, static_cast<quint16>(35 + 2 * GetMasterByte(Tset) + GetMasterByte(Tqui)));
    SetMasterWord(TId2, GetMasterWord(MaxTsdr));
    CalcTargetRotationTime(constant);
}

void TProfibusDatabase::CalcTargetRotationTime(int constant)
{
    using namespace ProfibusMaster;
    const TGSDBaudRate rate = BaudRateOf(GetBaudRate()).GSDRate;
    const qint64 tsl = GetMasterWord(Tsl);
    const qint64 retries = GetMasterByte(MaxRetryLimit);
    const qint64 perSlave = qint64(GetMasterWord(MaxTsdr)) + GetMasterByte(Tset) + GetMasterByte(Tqui) + tsl + 333;
    // In bit times. At code 6 with the table's values and no slaves: (37 + 300 + 5610) * 2 + 517 =
    // 12411.
    qint64 ttr = (GetMasterWord(TId1) + tsl + 5610) * (retries + 1) + constant;
    // Starts from the record's own value, so the slaves can raise the interval but never lower it.
    quint16 minSlaveInterval = GetMasterWord(MinSlaveInterval);
    for (int n = 0; n < SlaveCount(); ++n) {
        const TProfibusDatabaseEntry& slave = *GetSlave(n);
        const TGSDFile* file = slave.GetGSDFile().get();
        // A slave without a GSD file adds nothing to Ttr, but it still receives the watchdog
        // factors below.
        if (file == nullptr)
            continue;
        qint64 inputs = 0;
        qint64 outputs = 0;
        for (int i = 0; i < slave.Slots().Count(); ++i) {
            inputs += slave.Slots().Slot(i).InputLength();
            outputs += slave.Slots().Slot(i).OutputLength();
        }
        ttr += file->GetMaxTsdr(rate) + perSlave + 11 * inputs + 22 * outputs;
        minSlaveInterval = std::max(minSlaveInterval, file->MinSlaveIntervall);
    }
    // The sum is kept in 64 bits and limited here, because the record holds Ttr in 32 bits.
    const auto stored = static_cast<quint32>(std::min<qint64>(ttr, std::numeric_limits<quint32>::max()));
    // The watchdog first: a Ttr it cannot be calculated for is not stored.
    const TWatchdog watchdog = ComputeWatchdog(GetBaudRate(), stored, GetMasterByte(MaxRetryLimit));
    SetMasterWord(MinSlaveInterval, minSlaveInterval);
    SetHeaderWireLong(*this, Ttr, stored);
    FTargetRotationMs = watchdog.RotationMs;
    FWDFact1 = watchdog.Fact1;
    FWDFact2 = watchdog.Fact2;
    FWatchdogMs = watchdog.WatchdogMs;
    FWatchdog = watchdog.BitTimes;
    // Six for each 10 ms unit: a watchdog of 20 ms is stored as 12. TakeStoredWatchdog divides by
    // 6 to get the units back, so the two must change together.
    SetMasterWord(DataControlTime, static_cast<quint16>(RoundHalfEven(FWatchdogMs) * 6 / 10));
    // Every slave gets the same two factors, which is why TakeStoredWatchdog can read them from
    // the first one.
    for (int n = 0; n < SlaveCount(); ++n) {
        GetSlave(n)->SetRecordByte(ProfibusSlave::WDFact1, FWDFact1);
        GetSlave(n)->SetRecordByte(ProfibusSlave::WDFact2, FWDFact2);
    }
}

TProfibusDatabase::TWatchdog TProfibusDatabase::ComputeWatchdog(int baudCode, quint32 ttr, quint8 retryLimit)
{
    const auto bitRate = static_cast<double>(BaudRateValue(baudCode));
    const double rotationMs = ttr / bitRate * 1000;
    // Allows one rotation for the first try and one for each retry. With Ttr 12411 at 1.5 Mbit/s a
    // rotation takes 8.274 ms, and one retry makes it 16.548 ms.
    double watchdogMs = (retryLimit + 1) * rotationMs;
    if (baudCode == 8 || baudCode == 9)
        watchdogMs += 10;
    // Whole 10 ms units plus one, so the time exceeds the rounded need and the count is at least
    // 1: 16.548 ms rounds to 17, which gives 1 + 1 = 2 units or 20 ms.
    const qint64 units = RoundHalfEven(watchdogMs) / 10 + 1;
    qint64 first = units;
    qint64 second = 1;
    if (units > 255) {
        // Two byte factors whose product is the count, or falls short of it
        // by the least.
        int best = 0;
        qint64 bestRemainder = std::numeric_limits<qint64>::max();
        for (int divisor = 2; divisor <= 255; ++divisor) {
            // The quotient becomes the other factor and has to fit in a byte as well.
            if (units / divisor > 255)
                continue;
            const qint64 remainder = units % divisor;
            // Strictly less, so the smallest divisor wins a tie. 300 units give 150 x 2 exactly;
            // 257 is prime, stays with remainder 1 at divisor 2 and gives 128 x 2 = 256.
            if (remainder < bestRemainder) {
                best = divisor;
                bestRemainder = remainder;
            }
            if (remainder == 0)
                break;
        }
        // Happens from 65280 units on, where even the divisor 255 leaves a quotient above 255.
        if (best == 0)
            throw EUserConfigError(QStringLiteral("Unable to calculate Watchdog Timeout - parameter cannot be set."));
        first = units / best;
        second = best;
    }
    TWatchdog result;
    result.RotationMs = rotationMs;
    result.Fact1 = static_cast<quint8>(first);
    result.Fact2 = static_cast<quint8>(second);
    // Time and bit times come from the unit count, not from the product of the factors, which may
    // be slightly smaller.
    result.WatchdogMs = double(units) * 10;
    result.BitTimes = RoundHalfEven(bitRate * double(units) * 10 / 1000);
    return result;
}

void TProfibusDatabase::CalcWatchdog()
{
    // Works from the Ttr already in the record and changes only the members, neither the record
    // nor the slaves.
    try {
        const TWatchdog watchdog =
            ComputeWatchdog(GetBaudRate(), GetTtr(), GetMasterByte(ProfibusMaster::MaxRetryLimit));
        FTargetRotationMs = watchdog.RotationMs;
        FWDFact1 = watchdog.Fact1;
        FWDFact2 = watchdog.Fact2;
        FWatchdogMs = watchdog.WatchdogMs;
        FWatchdog = watchdog.BitTimes;
    } catch (const EUserConfigError&) {
        // The members are filled from the record before the error goes on, so they describe the
        // stored data even when the caller catches it.
        TakeStoredWatchdog();
        throw;
    }
}

void TProfibusDatabase::TakeStoredWatchdog()
{
    using namespace ProfibusMaster;
    // The record stands as stored: its Ttr in milliseconds, and the watchdog
    // its Data_Control_Time holds (6 x the count of 10 ms units), which is
    // the one the slaves' factors were worked out for.
    const qint64 units = GetMasterWord(DataControlTime) / 6;
    // Stays 0 when the baud code is unknown; the rotation time and the bit times then become 0,
    // while the watchdog in milliseconds does not need the rate.
    double bitRate = 0;
    try {
        bitRate = static_cast<double>(BaudRateValue(GetBaudRate()));
    } catch (const EUserConfigError&) {
        // No rate: no time either.
    }
    FTargetRotationMs = bitRate > 0 ? GetTtr() / bitRate * 1000 : 0;
    FWatchdogMs = double(units) * 10;
    FWatchdog = RoundHalfEven(bitRate * double(units) * 10 / 1000);
    // Used when there is no slave to ask. The limits keep the factor within a byte and above 0,
    // even for a stored time of 0.
    FWDFact1 = static_cast<quint8>(std::clamp<qint64>(units, 1, 255));
    FWDFact2 = 1;
    if (SlaveCount() > 0) {
        FWDFact1 = GetSlave(0)->GetRecordByte(ProfibusSlave::WDFact1);
        FWDFact2 = GetSlave(0)->GetRecordByte(ProfibusSlave::WDFact2);
    }
}
