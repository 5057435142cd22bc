// The exports every driver library has: version, port and log-on, unit
// settings, mappings, value conversions and decoders.
#include "drivers/core/exports/ExportSupport.h"

using namespace tarvix::drivers;

namespace {

// The caller's integer, or 0 without one.
std::int32_t ValueOf(const std::int32_t* value)
{
    return value ? *value : 0;
}

// A null target is skipped, so a caller may leave out an integer it does not want; ValueOf reads
// the same null as 0 on the way in.
void SetValue(std::int32_t* target, std::int32_t value)
{
    if (target)
        *target = value;
}

// A conversion with an in/out value and an out range.
template <typename TOperation>
TDriverBool RangeConversion(TTemporaryUse use, TDriverText* value, std::int32_t valueCapacity, TDriverText* maximum,
                            std::int32_t maximumCapacity, TDriverText* minimum, std::int32_t minimumCapacity,
                            TOperation&& operation)
{
    // Each text is read in, changed as a local string and written back, so the operation does not
    // touch the caller's buffers itself. The operation is called with value, high and low in that
    // order. All three are std::string references, so a lambda that swaps the last two still
    // compiles and exchanges the limits.
    return GuardedBool([&] {
        const TOutText valueOut(value, valueCapacity);
        const TOutText maximumOut(maximum, maximumCapacity);
        const TOutText minimumOut(minimum, minimumCapacity);
        std::string v = valueOut.Get();
        std::string high = maximumOut.Get();
        std::string low = minimumOut.Get();
        // The lambda refers to v, high and low, which are read again right after this call, so the
        // operation has to be finished by the time RunConversion returns.
        const bool ok = TheDriverLibrary().RunConversion(
            use, [&](TDriverObject& object) { return operation(object, v, high, low); });
        // The texts are written back after a failure too: with ok false the caller gets whatever
        // the operation left in the strings, which is what Get read if it changed nothing. An
        // exception out of RunConversion skips all three writes.
        valueOut.Set(v);
        maximumOut.Set(high);
        minimumOut.Set(low);
        return ok;
    });
}

// An output decoder: four integers of the caller, no unit access.
template <typename TDecode>
TDriverBool OutputDecoder(std::int32_t* outputField, std::int32_t* outputNumber, std::int32_t* outputKind,
                          std::int32_t* addressOffset, TDecode&& decode)
{
    return GuardedBool([&] {
        // Tested before the decoder runs, because the lambdas passed in dereference all four
        // pointers without a test of their own. One null pointer refuses the whole call and leaves
        // the other integers as they were.
        if (!outputField || !outputNumber || !outputKind || !addressOffset)
            return false;
        return TheDriverLibrary().RunConversion(tuDecoders, [&](TDriverObject& object) {
            // The decoder's outcome is not asked for, so true from this lambda means only that it
            // ran. It works directly on the caller's integers, without the local copies
            // RangeConversion makes, so an exception halfway would leave the values written so far
            // in place.
            decode(object);
            return true;
        });
    });
}

// An operation with one out text.
template <typename TOperation> TDriverBool ReadOneText(TDriverText* text, std::int32_t capacity, TOperation&& operation)
{
    // The text goes in as well as out: the operation starts from what the caller's buffer held,
    // and the result is written back whether or not it succeeded. An operation that fails without
    // touching value therefore hands the caller's own text back.
    return OnDriverObject([&](TDriverObject& object) {
        const TOutText out(text, capacity);
        std::string value = out.Get();
        const bool ok = operation(object, value);
        out.Set(value);
        return ok;
    });
}

} // namespace

// ---- Port and log-on ----

TARVIX_DRIVER_EXPORT TDriverBool Version(TDriverText* major, std::int32_t majorCapacity, TDriverText* minor,
                                         std::int32_t minorCapacity, TDriverText* release, std::int32_t releaseCapacity,
                                         TDriverText* build, std::int32_t buildCapacity)
{
    // Answered from the library's description, with no driver object involved, so this export does
    // not depend on a port having been opened through OpenCommPort.
    return GuardedBool([&] {
        const TLibraryDescription& description = TheDriverLibrary().Description();
        // CanTellVersion is optional, and a library that leaves it unset always tells its version.
        // When it is set and answers false, the call ends here, before any of the four out texts
        // is touched.
        if (description.CanTellVersion && !description.CanTellVersion())
            return false;
        const std::array<const char*, 4>& texts = description.Version;
        // The array is read by position: 0 major, 1 minor, 2 release, 3 build. A description that
        // fills it in another order would be reported under the wrong headings with no error.
        TOutText(major, majorCapacity).Set(texts[0]);
        TOutText(minor, minorCapacity).Set(texts[1]);
        TOutText(release, releaseCapacity).Set(texts[2]);
        TOutText(build, buildCapacity).Set(texts[3]);
        return true;
    });
}
TARVIX_DRIVER_SHAPE(Version, TDriverVersion);

TARVIX_DRIVER_EXPORT TDriverBool OpenCommPort(std::int32_t port, TDriverText driverFolder)
{
    // The folder text is converted inside the lambda, so an exception from the conversion is
    // raised within GuardedBool and not in the body of the export itself.
    return GuardedBool([&] { return TheDriverLibrary().Open(port, FromDriverText(driverFolder)); });
}
TARVIX_DRIVER_SHAPE(OpenCommPort, TDriverOpenCommPort);

TARVIX_DRIVER_EXPORT TDriverBool CloseCommPort(void)
{
    // The guard's result is dropped on purpose of the return below: a Close that fails is not
    // reported, and the caller gets 1 either way. GuardedBool is still needed around the call, as
    // it is in the other exports that use the library directly.
    GuardedBool([] {
        TheDriverLibrary().Close();
        return true;
    });
    return 1;
}
TARVIX_DRIVER_SHAPE(CloseCommPort, TDriverNoArguments);

TARVIX_DRIVER_EXPORT std::int32_t ReadErrorCode(void)
{
    // The same -1 is given to Guarded and returned when there is no driver object, so the caller
    // cannot tell those cases apart by the number. With an object, the code is whatever that
    // object holds at the moment, and nothing is asked of the unit here.
    return Guarded<std::int32_t>(-1, [] {
        const TDriverObject* object = TheDriverLibrary().Object();
        return object ? object->ErrorCode() : -1;
    });
}
TARVIX_DRIVER_SHAPE(ReadErrorCode, TDriverReadErrorCode);

TARVIX_DRIVER_EXPORT TDriverBool LoggOn(std::int32_t* unitType)
{
    // Cleared before the driver object is sought, so the caller does not keep an old unit type
    // when the lambda below is not run.
    SetValue(unitType, 0);
    return OnDriverObject([&](TDriverObject& object) {
        // The object fills a local variable, not the caller's integer, which may be null; SetValue
        // deals with that case. The type is passed on even when the log-on fails, so the return
        // value has to be checked before the type is used.
        std::int32_t type = 0;
        const bool ok = object.LoggOn(type);
        SetValue(unitType, type);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(LoggOn, TDriverLoggOn);

TARVIX_DRIVER_EXPORT TDriverBool LoggOff(void)
{
    return OnDriverObject([](TDriverObject& object) { return object.LoggOff(); });
}
TARVIX_DRIVER_SHAPE(LoggOff, TDriverNoArguments);

// ---- Unit settings ----

TARVIX_DRIVER_EXPORT TDriverBool ProgramSetpoint(TDriverText low, TDriverText high, std::int32_t number)
{
    // Low comes before high here and in ReadSetpoint, while the conversions further down take the
    // maximum before the minimum. Both are texts of the same type, so a mix-up shows only in the
    // values.
    return OnDriverObject([&](TDriverObject& object) {
        return object.ProgramSetpoint(FromDriverText(low), FromDriverText(high), number);
    });
}
TARVIX_DRIVER_SHAPE(ProgramSetpoint, TDriverProgramSetpoint);

TARVIX_DRIVER_EXPORT TDriverBool ReadSetpoint(TDriverText* low, std::int32_t lowCapacity, TDriverText* high,
                                              std::int32_t highCapacity, std::int32_t number)
{
    // Needs two texts, so it spells out the steps ReadOneText takes for one: read both buffers,
    // let the object change the strings, write both back whatever the result.
    return OnDriverObject([&](TDriverObject& object) {
        const TOutText lowOut(low, lowCapacity);
        const TOutText highOut(high, highCapacity);
        std::string lowText = lowOut.Get();
        std::string highText = highOut.Get();
        const bool ok = object.ReadSetpoint(lowText, highText, number);
        lowOut.Set(lowText);
        highOut.Set(highText);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadSetpoint, TDriverReadSetpoint);

TARVIX_DRIVER_EXPORT TDriverBool ProgramPulsedOutput(TDriverBool enabled, std::int32_t number)
{
    return OnDriverObject([&](TDriverObject& object) { return object.ProgramPulsedOutput(FromFlag(enabled), number); });
}
TARVIX_DRIVER_SHAPE(ProgramPulsedOutput, TDriverProgramPulsedOutput);

TARVIX_DRIVER_EXPORT TDriverBool ReadPulsedOutput(TDriverBool* enabled, std::int32_t number)
{
    return OnDriverObject([&](TDriverObject& object) {
        // Starts from the caller's flag and not from false, so an object that fails without
        // setting value leaves the caller with the state it passed in.
        bool value = FlagOf(enabled);
        const bool ok = object.ReadPulsedOutput(value, number);
        SetFlag(enabled, value);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadPulsedOutput, TDriverReadPulsedOutput);

TARVIX_DRIVER_EXPORT TDriverBool ProgramPulsedInputCount(TDriverBool divideBy10, TDriverBool fastPin,
                                                         TDriverBool shaftEncoder, TDriverText sensitivity,
                                                         std::int32_t number)
{
    // The three flags have the same type and are told apart by position alone: divide by 10, fast
    // pin, shaft encoder. ReadPulsedInputCount returns them in the same order, and the two have to
    // be changed together.
    return OnDriverObject([&](TDriverObject& object) {
        return object.ProgramPulsedInputCount(FromFlag(divideBy10), FromFlag(fastPin), FromFlag(shaftEncoder),
                                              FromDriverText(sensitivity), number);
    });
}
TARVIX_DRIVER_SHAPE(ProgramPulsedInputCount, TDriverProgramPulsedInputCount);

TARVIX_DRIVER_EXPORT TDriverBool ReadPulsedInputCount(TDriverBool* divideBy10, TDriverBool* fastPin,
                                                      TDriverBool* shaftEncoder, TDriverText* sensitivity,
                                                      std::int32_t sensitivityCapacity, std::int32_t number)
{
    // Three flags and one text make the round trip together. All four are written back after a
    // failed read as well, so only the return value tells whether they come from the unit or are
    // still the caller's own.
    return OnDriverObject([&](TDriverObject& object) {
        bool divide = FlagOf(divideBy10);
        bool fast = FlagOf(fastPin);
        bool shaft = FlagOf(shaftEncoder);
        const TOutText out(sensitivity, sensitivityCapacity);
        std::string text = out.Get();
        const bool ok = object.ReadPulsedInputCount(divide, fast, shaft, text, number);
        SetFlag(divideBy10, divide);
        SetFlag(fastPin, fast);
        SetFlag(shaftEncoder, shaft);
        out.Set(text);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadPulsedInputCount, TDriverReadPulsedInputCount);

TARVIX_DRIVER_EXPORT TDriverBool ProgramPulsedInputRate(TDriverText rate, std::int32_t number)
{
    return OnDriverObject(
        [&](TDriverObject& object) { return object.ProgramPulsedInputRate(FromDriverText(rate), number); });
}
TARVIX_DRIVER_SHAPE(ProgramPulsedInputRate, TDriverProgramNumbered);

TARVIX_DRIVER_EXPORT TDriverBool ReadPulsedInputRate(TDriverText* rate, std::int32_t capacity, std::int32_t number)
{
    // Unlike the neighbouring reads this one goes through RunConversion, with a use value of its
    // own, and not through OnDriverObject. ReadOneText is built on OnDriverObject, so moving this
    // export over to it would change how the driver object is obtained.
    return GuardedBool([&] {
        const TOutText out(rate, capacity);
        std::string text = out.Get();
        const bool ok = TheDriverLibrary().RunConversion(
            tuReadPulsedInputRate, [&](TDriverObject& object) { return object.ReadPulsedInputRate(text, number); });
        // Stands outside the lambda given to RunConversion, so the text is written back even when
        // that lambda is not run; the caller then gets what Get read.
        out.Set(text);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadPulsedInputRate, TDriverReadNumbered);

TARVIX_DRIVER_EXPORT TDriverBool ProgramSensitivity(TDriverText sensitivity, std::int32_t number, std::int32_t kind)
{
    // The number comes before the kind here and in ReadSensitivity, the reverse of the update time
    // exports below. Both are 32-bit integers, so the compiler does not notice a swap.
    return OnDriverObject(
        [&](TDriverObject& object) { return object.ProgramSensitivity(FromDriverText(sensitivity), number, kind); });
}
TARVIX_DRIVER_SHAPE(ProgramSensitivity, TDriverProgramSensitivity);

TARVIX_DRIVER_EXPORT TDriverBool ReadSensitivity(TDriverText* sensitivity, std::int32_t capacity, std::int32_t number,
                                                 std::int32_t kind)
{
    return ReadOneText(sensitivity, capacity, [&](TDriverObject& object, std::string& text) {
        return object.ReadSensitivity(text, number, kind);
    });
}
TARVIX_DRIVER_SHAPE(ReadSensitivity, TDriverReadSensitivity);

TARVIX_DRIVER_EXPORT TDriverBool ProgramUpdateTime(TDriverText time, std::int32_t kind, std::int32_t number)
{
    // The kind comes before the number, in the export as in the object's method. A call copied
    // from ProgramSensitivity would set the wrong item.
    return OnDriverObject(
        [&](TDriverObject& object) { return object.ProgramUpdateTime(FromDriverText(time), kind, number); });
}
TARVIX_DRIVER_SHAPE(ProgramUpdateTime, TDriverProgramUpdateTime);

TARVIX_DRIVER_EXPORT TDriverBool ReadUpdateTime(TDriverText* time, std::int32_t capacity, std::int32_t kind,
                                                std::int32_t number)
{
    // ReadOneText supplies the object and the text; kind and number reach the lambda by reference,
    // which holds as long as the lambda is run before this export returns.
    return ReadOneText(time, capacity, [&](TDriverObject& object, std::string& text) {
        return object.ReadUpdateTime(text, kind, number);
    });
}
TARVIX_DRIVER_SHAPE(ReadUpdateTime, TDriverReadUpdateTime);

TARVIX_DRIVER_EXPORT TDriverBool ProgramDinDebounce(TDriverText seconds)
{
    // The time stays a text all the way to the object. No range or number format is tested here,
    // so refusing a bad value is left to the object.
    return OnDriverObject([&](TDriverObject& object) { return object.ProgramDinDebounce(FromDriverText(seconds)); });
}
TARVIX_DRIVER_SHAPE(ProgramDinDebounce, TDriverProgramText);

TARVIX_DRIVER_EXPORT TDriverBool ProgramAinDebounce(TDriverText seconds)
{
    return OnDriverObject([&](TDriverObject& object) { return object.ProgramAinDebounce(FromDriverText(seconds)); });
}
TARVIX_DRIVER_SHAPE(ProgramAinDebounce, TDriverProgramText);

TARVIX_DRIVER_EXPORT TDriverBool ReadDinDebounce(TDriverText* seconds, std::int32_t capacity)
{
    // Captures nothing, since the read has no further arguments; the buffer and its capacity are
    // handled in ReadOneText.
    return ReadOneText(seconds, capacity,
                       [](TDriverObject& object, std::string& text) { return object.ReadDinDebounce(text); });
}
TARVIX_DRIVER_SHAPE(ReadDinDebounce, TDriverReadText);

TARVIX_DRIVER_EXPORT TDriverBool ReadAinDebounce(TDriverText* seconds, std::int32_t capacity)
{
    return ReadOneText(seconds, capacity,
                       [](TDriverObject& object, std::string& text) { return object.ReadAinDebounce(text); });
}
TARVIX_DRIVER_SHAPE(ReadAinDebounce, TDriverReadText);

TARVIX_DRIVER_EXPORT TDriverBool ProgramUnitInfo(TDriverText unitAddress, TDriverText systemAddress)
{
    // Both addresses go over in one call, so the object can judge the two writes together, as
    // FinishProgramUnitInfo does with its combined error codes.
    return OnDriverObject([&](TDriverObject& object) {
        return object.ProgramUnitInfo(FromDriverText(unitAddress), FromDriverText(systemAddress));
    });
}
TARVIX_DRIVER_SHAPE(ProgramUnitInfo, TDriverProgramUnitInfo);

TARVIX_DRIVER_EXPORT TDriverBool ReadUnitInfo(TDriverText* unitAddress, std::int32_t unitCapacity,
                                              TDriverText* systemAddress, std::int32_t systemCapacity)
{
    // One result covers two reads. By the rule of FinishReadUnitInfo true may mean that just one
    // address was read, so a caller who needs both has to look at ReadErrorCode as well, where 0
    // stands for both.
    return OnDriverObject([&](TDriverObject& object) {
        const TOutText unitOut(unitAddress, unitCapacity);
        const TOutText systemOut(systemAddress, systemCapacity);
        std::string unit = unitOut.Get();
        std::string system = systemOut.Get();
        const bool ok = object.ReadUnitInfo(unit, system);
        unitOut.Set(unit);
        systemOut.Set(system);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadUnitInfo, TDriverReadUnitInfo);

// ---- Mappings ----

TARVIX_DRIVER_EXPORT TDriverBool ClearMappings(void)
{
    return OnDriverObject([](TDriverObject& object) { return object.ClearMappings(); });
}
TARVIX_DRIVER_SHAPE(ClearMappings, TDriverNoArguments);

TARVIX_DRIVER_EXPORT TDriverBool StartProgrammingMapping(void)
{
    // Nothing about a mapping session is kept in these exports: start, program, stop, clear and
    // read are separate calls, and whatever must last from one to the next has to be kept behind
    // the driver object.
    return OnDriverObject([](TDriverObject& object) { return object.StartProgrammingMapping(); });
}
TARVIX_DRIVER_SHAPE(StartProgrammingMapping, TDriverNoArguments);

TARVIX_DRIVER_EXPORT TDriverBool ProgramAMapping(std::int32_t kind, std::int32_t sourceCode, std::int32_t sourceNumber,
                                                 std::int32_t outputField, TDriverText destination, TDriverBool invert,
                                                 TDriverText repeater1, TDriverText repeater2, TDriverText repeater3,
                                                 TDriverText repeater4, TDriverText repeater5)
{
    return OnDriverObject([&](TDriverObject& object) {
        // The eleven flat arguments are gathered by field name, which keeps the C interface free
        // of C++ types. The source code comes before the source number in this argument list, but
        // after it in ReadMappings.
        TMappingIn mapping;
        mapping.Kind = kind;
        mapping.SourceCode = sourceCode;
        mapping.SourceNumber = sourceNumber;
        mapping.OutputField = outputField;
        mapping.Destination = FromDriverText(destination);
        mapping.Invert = FromFlag(invert);
        // Position counts: repeater1 lands at index 0 and repeater5 at index 4, the same places
        // ReadMappings reads from.
        mapping.Repeaters = {FromDriverText(repeater1), FromDriverText(repeater2), FromDriverText(repeater3),
                             FromDriverText(repeater4), FromDriverText(repeater5)};
        return object.ProgramAMapping(mapping);
    });
}
TARVIX_DRIVER_SHAPE(ProgramAMapping, TDriverProgramAMapping);

TARVIX_DRIVER_EXPORT TDriverBool StopProgrammingMapping(void)
{
    return OnDriverObject([](TDriverObject& object) { return object.StopProgrammingMapping(); });
}
TARVIX_DRIVER_SHAPE(StopProgrammingMapping, TDriverNoArguments);

TARVIX_DRIVER_EXPORT TDriverBool StartReadingMapping(void)
{
    return OnDriverObject([](TDriverObject& object) { return object.StartReadingMapping(); });
}
TARVIX_DRIVER_SHAPE(StartReadingMapping, TDriverNoArguments);

TARVIX_DRIVER_EXPORT TDriverBool ReadMappings(
    std::int32_t* kind, std::int32_t* sourceNumber, std::int32_t* sourceCode, std::int32_t* outputField,
    TDriverText* destination, std::int32_t destinationCapacity, TDriverBool* invert, TDriverText* repeater1,
    std::int32_t repeater1Capacity, TDriverText* repeater2, std::int32_t repeater2Capacity, TDriverText* repeater3,
    std::int32_t repeater3Capacity, TDriverText* repeater4, std::int32_t repeater4Capacity, TDriverText* repeater5,
    std::int32_t repeater5Capacity, TDriverBool* endOfList)
{
    // The return value and endOfList are two separate answers: one tells whether the call
    // succeeded, the other comes from the object's EndOfList. A loop over the mappings has to look
    // at both.
    return OnDriverObject([&](TDriverObject& object) {
        const TOutText destinationOut(destination, destinationCapacity);
        // The order here has to follow the argument order, because the loops below pair
        // repeaterOut[i] with Repeaters[i]. Each buffer is listed with its own capacity; a crossed
        // pair would let a long text be measured against the wrong buffer.
        const std::array<TOutText, 5> repeaterOut = {
            TOutText(repeater1, repeater1Capacity), TOutText(repeater2, repeater2Capacity),
            TOutText(repeater3, repeater3Capacity), TOutText(repeater4, repeater4Capacity),
            TOutText(repeater5, repeater5Capacity)};
        // Filled from the caller's variables first, so a field the object leaves alone comes back
        // with its old value. A null integer is read as 0 here and skipped on the way out.
        TMappingOut mapping;
        mapping.Kind = ValueOf(kind);
        mapping.SourceNumber = ValueOf(sourceNumber);
        mapping.SourceCode = ValueOf(sourceCode);
        mapping.OutputField = ValueOf(outputField);
        mapping.Destination = destinationOut.Get();
        mapping.Invert = FlagOf(invert);
        for (std::size_t i = 0; i < 5; ++i)
            mapping.Repeaters[i] = repeaterOut[i].Get();
        mapping.EndOfList = FlagOf(endOfList);
        const bool ok = object.ReadMappings(mapping);
        // From here on the fields are written back whether ok is true or false. After a failure
        // they may mix new values with the caller's own, so they are worth reading only when the
        // call returns true.
        SetValue(kind, mapping.Kind);
        SetValue(sourceNumber, mapping.SourceNumber);
        SetValue(sourceCode, mapping.SourceCode);
        SetValue(outputField, mapping.OutputField);
        destinationOut.Set(mapping.Destination);
        SetFlag(invert, mapping.Invert);
        for (std::size_t i = 0; i < 5; ++i)
            repeaterOut[i].Set(mapping.Repeaters[i]);
        SetFlag(endOfList, mapping.EndOfList);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadMappings, TDriverReadMappings);

// ---- Value conversions ----

TARVIX_DRIVER_EXPORT TDriverBool GetSetpointValue(TDriverText* value, std::int32_t valueCapacity, TDriverText* maximum,
                                                  std::int32_t maximumCapacity, TDriverText* minimum,
                                                  std::int32_t minimumCapacity)
{
    // The use value tells RunConversion which conversion is asked for. It has to match the method
    // in the lambda, since nothing here ties the two together.
    return RangeConversion(tuSetpointValue, value, valueCapacity, maximum, maximumCapacity, minimum, minimumCapacity,
                           [](TDriverObject& object, std::string& v, std::string& high, std::string& low) {
                               return object.GetSetpointValue(v, high, low);
                           });
}
TARVIX_DRIVER_SHAPE(GetSetpointValue, TDriverGetValue);

TARVIX_DRIVER_EXPORT TDriverBool GetPulsedRateValue(TDriverText* value, std::int32_t valueCapacity,
                                                    TDriverText* maximum, std::int32_t maximumCapacity,
                                                    TDriverText* minimum, std::int32_t minimumCapacity,
                                                    std::int32_t number)
{
    // The lambda captures by reference to bring in number, which RangeConversion does not know
    // about.
    return RangeConversion(tuPulsedRateValue, value, valueCapacity, maximum, maximumCapacity, minimum, minimumCapacity,
                           [&](TDriverObject& object, std::string& v, std::string& high, std::string& low) {
                               return object.GetPulsedRateValue(v, high, low, number);
                           });
}
TARVIX_DRIVER_SHAPE(GetPulsedRateValue, TDriverGetNumberedValue);

TARVIX_DRIVER_EXPORT TDriverBool GetPulsedCountValue(TDriverText* value, std::int32_t valueCapacity,
                                                     TDriverText* maximum, std::int32_t maximumCapacity,
                                                     TDriverText* minimum, std::int32_t minimumCapacity)
{
    return RangeConversion(tuPulsedCountValue, value, valueCapacity, maximum, maximumCapacity, minimum, minimumCapacity,
                           [](TDriverObject& object, std::string& v, std::string& high, std::string& low) {
                               return object.GetPulsedCountValue(v, high, low);
                           });
}
TARVIX_DRIVER_SHAPE(GetPulsedCountValue, TDriverGetValue);

TARVIX_DRIVER_EXPORT TDriverBool GetSensitivityValue(TDriverText* value, std::int32_t valueCapacity,
                                                     TDriverText* maximum, std::int32_t maximumCapacity,
                                                     TDriverText* minimum, std::int32_t minimumCapacity,
                                                     std::int32_t kind)
{
    // Shares its export shape with GetPulsedRateValue, but the last integer is a kind here and a
    // pulsed input's number there.
    return RangeConversion(tuSensitivityValue, value, valueCapacity, maximum, maximumCapacity, minimum, minimumCapacity,
                           [&](TDriverObject& object, std::string& v, std::string& high, std::string& low) {
                               return object.GetSensitivityValue(v, high, low, kind);
                           });
}
TARVIX_DRIVER_SHAPE(GetSensitivityValue, TDriverGetNumberedValue);

TARVIX_DRIVER_EXPORT TDriverBool ReturnUpdateTimeValue(TDriverText* time, std::int32_t timeCapacity, std::int32_t kind,
                                                       TDriverText* maximum, std::int32_t maximumCapacity,
                                                       TDriverText* minimum, std::int32_t minimumCapacity)
{
    return RangeConversion(tuUpdateTimeValue, time, timeCapacity, maximum, maximumCapacity, minimum, minimumCapacity,
                           [&](TDriverObject& object, std::string& v, std::string& high, std::string& low) {
                               // The object's method takes the kind between the value and the
                               // limits, as the export does, so the arguments are not in the order
                               // of the other conversions. The limits still go maximum first.
                               return object.ReturnUpdateTimeValue(v, kind, high, low);
                           });
}
TARVIX_DRIVER_SHAPE(ReturnUpdateTimeValue, TDriverReturnUpdateTimeValue);

TARVIX_DRIVER_EXPORT TDriverBool GetDinDebounce(TDriverText* value, std::int32_t valueCapacity, TDriverText* maximum,
                                                std::int32_t maximumCapacity, TDriverText* minimum,
                                                std::int32_t minimumCapacity)
{
    // Differs from GetAinDebounce only in the use value and the method called. Both have to be
    // changed when one export is copied from the other, or digital limits would be returned for an
    // analog value.
    return RangeConversion(tuDinDebounce, value, valueCapacity, maximum, maximumCapacity, minimum, minimumCapacity,
                           [](TDriverObject& object, std::string& v, std::string& high, std::string& low) {
                               return object.GetDinDebounce(v, high, low);
                           });
}
TARVIX_DRIVER_SHAPE(GetDinDebounce, TDriverGetValue);

TARVIX_DRIVER_EXPORT TDriverBool GetAinDebounce(TDriverText* value, std::int32_t valueCapacity, TDriverText* maximum,
                                                std::int32_t maximumCapacity, TDriverText* minimum,
                                                std::int32_t minimumCapacity)
{
    return RangeConversion(tuAinDebounce, value, valueCapacity, maximum, maximumCapacity, minimum, minimumCapacity,
                           [](TDriverObject& object, std::string& v, std::string& high, std::string& low) {
                               return object.GetAinDebounce(v, high, low);
                           });
}
TARVIX_DRIVER_SHAPE(GetAinDebounce, TDriverGetValue);

// ---- Decoders ----

TARVIX_DRIVER_EXPORT TDriverBool ReturnOutputAddressandType(std::int32_t* outputField, std::int32_t* outputNumber,
                                                            std::int32_t* outputKind, std::int32_t* addressOffset)
{
    // The lambda may dereference the four pointers because OutputDecoder has already refused null
    // ones. They are in/out: the object is handed the caller's own integers and can read them
    // before it overwrites them.
    return OutputDecoder(outputField, outputNumber, outputKind, addressOffset, [&](TDriverObject& object) {
        object.ReturnOutputAddressandType(*outputField, *outputNumber, *outputKind, *addressOffset);
    });
}
TARVIX_DRIVER_SHAPE(ReturnOutputAddressandType, TDriverOutputDecoder);

TARVIX_DRIVER_EXPORT TDriverBool ReturnOutputNumber(std::int32_t* outputField, std::int32_t* outputNumber,
                                                    std::int32_t* outputKind, std::int32_t* addressOffset)
{
    // Takes the same four integers in the same order as ReturnOutputAddressandType and runs under
    // the same tuDecoders use, so only the method name separates the two exports.
    return OutputDecoder(outputField, outputNumber, outputKind, addressOffset, [&](TDriverObject& object) {
        object.ReturnOutputNumber(*outputField, *outputNumber, *outputKind, *addressOffset);
    });
}
TARVIX_DRIVER_SHAPE(ReturnOutputNumber, TDriverOutputDecoder);

TARVIX_DRIVER_EXPORT TDriverBool ReturnInputAddressandType(std::int32_t* inputType, std::int32_t* sourceNumber,
                                                           std::int32_t* sourceCode)
{
    return GuardedBool([&] {
        // Written out here because OutputDecoder is fixed to four integers. The rule is the same:
        // all pointers are tested before the object is asked for, since the lambda dereferences
        // them unconditionally.
        if (!inputType || !sourceNumber || !sourceCode)
            return false;
        return TheDriverLibrary().RunConversion(tuDecoders, [&](TDriverObject& object) {
            // The source number comes before the source code, as in ReadMappings and unlike in
            // ProgramAMapping, so values passed on to that export have to change places.
            object.ReturnInputAddressandType(*inputType, *sourceNumber, *sourceCode);
            return true;
        });
    });
}
TARVIX_DRIVER_SHAPE(ReturnInputAddressandType, TDriverInputDecoder);
