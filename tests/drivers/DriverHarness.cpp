/*
 * Loads a driver's shared library at run time and wraps its C exports in calls that take and
 * return ordinary strings, so that tests can drive it as a host program would. Each wrapper looks
 * its export up by name, turns texts into the interface's form, passes out-texts as a pointer with
 * a capacity, and turns a non-zero result into true. The library handle is the state the wrappers
 * share; the driver keeps its own state between calls, so a port is opened before a log-on. The
 * last part ties a simulated unit to a port number.
 */
#include "drivers/DriverHarness.h"
#include "common/TestSupport.h"

#include "drivers/core/DriverText.h"
#include "platform/wirelane/Wirelane.h"

#include <dlfcn.h>

namespace tarvix::test {

TDriverText In(const std::string& text)
{
    return drivers::ToDriverText(text);
}

// The capacity is only stored here, to be passed beside the pointer to Text; it neither cuts nor
// pads the initial text.
TOut::TOut(const std::string& initial, std::int32_t capacity) : Text(In(initial)), Capacity(capacity) {}

std::string TOut::Str() const
{
    return drivers::FromDriverText(Text);
}

// The order is code before number, as ProgramAMapping takes them. The first four arguments are all
// integers, so swapping two of them compiles without a word.
TDriverLibrary::TMapping MakeMapping(int kind, int code, int number, int field, const std::string& destination,
                                     bool invert, std::array<std::string, 5> repeaters)
{
    TDriverLibrary::TMapping mapping;
    mapping.Kind = kind;
    mapping.SourceCode = code;
    mapping.SourceNumber = number;
    mapping.OutputField = field;
    mapping.Destination = destination;
    mapping.Invert = invert;
    mapping.Repeaters = repeaters;
    return mapping;
}

std::string DriversFolder()
{
    // The closing separator is needed because the constructor appends the library name directly,
    // and Open hands this same string to the driver as its default folder.
    return tarvix::test::TestDriversDir().toStdString() + "/";
}

TDriverLibrary::TDriverLibrary(const std::string& name)
{
    const std::string path = DriversFolder() + name + ".dll";
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test, and
    // RTLD_LOCAL keeps the equally named exports of several driver libraries apart.
    FHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(FHandle, nullptr) << path << ": " << ::dlerror();
}

TDriverLibrary::~TDriverLibrary()
{
    if (FHandle) {
        // The port must be closed while the library's code is still mapped. A test that has
        // already called Close gets a second call here, which the drivers accept without a port.
        Close();
        ::dlclose(FHandle);
    }
}

void* TDriverLibrary::Find(const char* name) const
{
    return FHandle ? ::dlsym(FHandle, name) : nullptr;
}

bool TDriverLibrary::Open(int port, const std::string& folder)
{
    return Fn<TDriverOpenCommPort>("OpenCommPort")(port, In(folder)) != 0;
}

bool TDriverLibrary::Close()
{
    // This uses Find rather than Fn, so a library without the export gives false and no test
    // failure; the destructor relies on that too.
    const auto close = reinterpret_cast<TDriverNoArguments>(Find("CloseCommPort"));
    return close && close() != 0;
}

std::int32_t TDriverLibrary::ErrorCode() const
{
    return Fn<TDriverReadErrorCode>("ReadErrorCode")();
}

bool TDriverLibrary::LogOn(std::int32_t& unitType)
{
    return Fn<TDriverLoggOn>("LoggOn")(&unitType) != 0;
}

bool TDriverLibrary::LogOn()
{
    std::int32_t unitType = 0;
    return LogOn(unitType);
}

std::array<std::string, 4> TDriverLibrary::Version(bool* ok) const
{
    std::array<TOut, 4> out;
    const bool result =
        Fn<TDriverVersion>("Version")(&out[0].Text, out[0].Capacity, &out[1].Text, out[1].Capacity, &out[2].Text,
                                      out[2].Capacity, &out[3].Text, out[3].Capacity) != 0;
    if (ok)
        *ok = result;
    return {out[0].Str(), out[1].Str(), out[2].Str(), out[3].Str()};
}

bool TDriverLibrary::ProgramUpdateTime(const std::string& time, int kind, int number)
{
    return Fn<TDriverProgramUpdateTime>("ProgramUpdateTime")(In(time), kind, number) != 0;
}

bool TDriverLibrary::ReadUpdateTime(std::string& time, int kind, int number)
{
    // The buffer starts with the caller's text, and it is copied back whatever the result. A test
    // can therefore see whether a failed read left the text alone or replaced it.
    TOut out(time);
    const bool ok = Fn<TDriverReadUpdateTime>("ReadUpdateTime")(&out.Text, out.Capacity, kind, number) != 0;
    time = out.Str();
    return ok;
}

std::array<std::string, 3> TDriverLibrary::UpdateTimeValue(const std::string& time, int kind, bool* ok)
{
    // The first text goes both ways: it carries the time in and comes back as the value the driver
    // settled on, while the two limits start empty.
    TOut value(time), maximum, minimum;
    const bool result = Fn<TDriverReturnUpdateTimeValue>("ReturnUpdateTimeValue")(&value.Text, value.Capacity, kind,
                                                                                  &maximum.Text, maximum.Capacity,
                                                                                  &minimum.Text, minimum.Capacity) != 0;
    if (ok)
        *ok = result;
    return {value.Str(), maximum.Str(), minimum.Str()};
}

std::array<std::string, 3> TDriverLibrary::Conversion(const char* name, const std::string& value, bool* ok)
{
    TOut v(value), maximum, minimum;
    const bool result = Fn<TDriverGetValue>(name)(&v.Text, v.Capacity, &maximum.Text, maximum.Capacity, &minimum.Text,
                                                  minimum.Capacity) != 0;
    if (ok)
        *ok = result;
    return {v.Str(), maximum.Str(), minimum.Str()};
}

std::array<std::string, 3> TDriverLibrary::NumberedConversion(const char* name, const std::string& value,
                                                              int numberOrKind, bool* ok)
{
    TOut v(value), maximum, minimum;
    // The number goes after all three texts, which makes this a different function type from the
    // one Conversion calls; an export must be called through the matching wrapper.
    const bool result = Fn<TDriverGetNumberedValue>(name)(&v.Text, v.Capacity, &maximum.Text, maximum.Capacity,
                                                          &minimum.Text, minimum.Capacity, numberOrKind) != 0;
    if (ok)
        *ok = result;
    return {v.Str(), maximum.Str(), minimum.Str()};
}

bool TDriverLibrary::Call(const char* name)
{
    return Fn<TDriverNoArguments>(name)() != 0;
}

bool TDriverLibrary::ProgramMapping(const TMapping& m)
{
    return Fn<TDriverProgramAMapping>("ProgramAMapping")(
               m.Kind, m.SourceCode, m.SourceNumber, m.OutputField, In(m.Destination), m.Invert ? 1 : 0,
               In(m.Repeaters[0]), In(m.Repeaters[1]), In(m.Repeaters[2]), In(m.Repeaters[3]), In(m.Repeaters[4])) != 0;
}

bool TDriverLibrary::ReadMapping(TMapping& m, bool& end)
{
    TOut destination;
    std::array<TOut, 5> repeaters;
    TDriverBool invert = 0;
    TDriverBool last = 0;
    // ReadMappings gives the source number before the source code, the reverse of ProgramAMapping.
    // The integer fields are written straight into m, whereas the texts and flags go through
    // locals and are copied even after a failure.
    const bool ok = Fn<TDriverReadMappings>("ReadMappings")(
                        &m.Kind, &m.SourceNumber, &m.SourceCode, &m.OutputField, &destination.Text,
                        destination.Capacity, &invert, &repeaters[0].Text, repeaters[0].Capacity, &repeaters[1].Text,
                        repeaters[1].Capacity, &repeaters[2].Text, repeaters[2].Capacity, &repeaters[3].Text,
                        repeaters[3].Capacity, &repeaters[4].Text, repeaters[4].Capacity, &last) != 0;
    m.Destination = destination.Str();
    m.Invert = invert != 0;
    for (std::size_t i = 0; i < 5; ++i)
        m.Repeaters[i] = repeaters[i].Str();
    end = last != 0;
    return ok;
}

bool TDriverLibrary::ProgramMappings(const std::vector<TMapping>& mappings)
{
    // If clearing fails, the start call is skipped, but the mappings and the stop call still
    // follow.
    bool ok = Call("ClearMappings") && Call("StartProgrammingMapping");
    for (const TMapping& mapping : mappings)
        ok = ProgramMapping(mapping) && ok;
    return Call("StopProgrammingMapping") && ok;
}

bool TDriverLibrary::ReadAllMappings(std::vector<TMapping>& mappings)
{
    mappings.clear();
    if (!Call("StartReadingMapping"))
        return false;
    // The bound stops a driver that never reports the end. The end takes a read of its own and is
    // not stored, so at most 99 mappings can be returned with success.
    for (int guard = 0; guard < 100; ++guard) {
        TMapping mapping;
        bool end = false;
        if (!ReadMapping(mapping, end))
            return false;
        if (end)
            return true;
        mappings.push_back(mapping);
    }
    return false;
}

TUnitOnPort::TUnitOnPort(int port) : FPort(port)
{
    // Unit is a member and so is already constructed here, which is why its terminal path can be
    // registered.
    SetPortPath(port, Unit.SlavePath().c_str());
}

TUnitOnPort::~TUnitOnPort()
{
    // This runs before Unit is destroyed, so the port number never points at a terminal that is
    // gone.
    SetPortPath(FPort, nullptr);
}

} // namespace tarvix::test
