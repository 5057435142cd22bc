// A driver library as the program sees it: loaded from the Drivers folder
// of the build, its exports called by name with the interface's own types,
// and a simulated unit on a pseudo-terminal behind the real Wirelane.
#pragma once

#include "devices/dll/DriverInterface.h"
#include "peers/LegacyUnitSimulator.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace tarvix::test {

// A text handed in.
TDriverText In(const std::string& text);

// A caller's buffer for a text handed back (capacity 255 unless given).
struct TOut
{
    explicit TOut(const std::string& initial = std::string(), std::int32_t capacity = TARVIX_DRIVER_TEXT_MAX);
    std::string Str() const;
    TDriverText Text{};
    std::int32_t Capacity;
};

// The Drivers folder of the build, with its closing separator.
std::string DriversFolder();

class TDriverLibrary
{
public:
    // Loads build/bin/Drivers/<name>.dll; fails the test when it cannot.
    explicit TDriverLibrary(const std::string& name);
    ~TDriverLibrary();
    TDriverLibrary(const TDriverLibrary&) = delete;
    TDriverLibrary& operator=(const TDriverLibrary&) = delete;

    // The export, or nullptr.
    void* Find(const char* name) const;
    template <typename TFunction> TFunction Fn(const char* name) const
    {
        auto function = reinterpret_cast<TFunction>(Find(name));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }

    // The common calls.
    bool Open(int port, const std::string& folder = DriversFolder());
    bool Close();
    std::int32_t ErrorCode() const;
    bool LogOn(std::int32_t& unitType);
    bool LogOn();
    std::array<std::string, 4> Version(bool* ok = nullptr) const;

    bool ProgramUpdateTime(const std::string& time, int kind, int number = 1);
    bool ReadUpdateTime(std::string& time, int kind, int number = 1);
    // ReturnUpdateTimeValue: {time, maximum, minimum} and the result.
    std::array<std::string, 3> UpdateTimeValue(const std::string& time, int kind, bool* ok = nullptr);
    // A value conversion with (value, maximum, minimum) and an optional
    // number or kind.
    std::array<std::string, 3> Conversion(const char* name, const std::string& value, bool* ok = nullptr);
    std::array<std::string, 3> NumberedConversion(const char* name, const std::string& value, int numberOrKind,
                                                  bool* ok = nullptr);

    // One mapping, as ProgramAMapping takes it and ReadMappings gives it.
    struct TMapping
    {
        std::int32_t Kind = 3;
        std::int32_t SourceCode = 1;
        std::int32_t SourceNumber = 1;
        std::int32_t OutputField = 0;
        std::string Destination = "1";
        bool Invert = false;
        std::array<std::string, 5> Repeaters = {"-1", "-1", "-1", "-1", "-1"};
        bool operator==(const TMapping&) const = default;
    };
    bool ProgramMapping(const TMapping& mapping);
    // false when ReadMappings failed; `end` is set at the end of the list.
    bool ReadMapping(TMapping& mapping, bool& end);
    // Clear, start, program each, stop: true when every call succeeded.
    bool ProgramMappings(const std::vector<TMapping>& mappings);
    // Start reading and read until the end; false when a call failed.
    bool ReadAllMappings(std::vector<TMapping>& mappings);
    bool Call(const char* name); // an export without arguments

private:
    void* FHandle = nullptr;
};

// A mapping of the interface.
TDriverLibrary::TMapping MakeMapping(int kind, int code, int number, int field, const std::string& destination,
                                     bool invert = false,
                                     std::array<std::string, 5> repeaters = {"-1", "-1", "-1", "-1", "-1"});

// A simulated unit on a COM port Wirelane knows (the port number is freed
// again at the end).
class TUnitOnPort
{
public:
    explicit TUnitOnPort(int port);
    ~TUnitOnPort();
    int Port() const { return FPort; }
    peers::TLegacyUnitSimulator Unit;

private:
    int FPort;
};

} // namespace tarvix::test
