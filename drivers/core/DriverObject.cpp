/*
 * Turns a mapping's text addresses into numbers, and closes the port when a driver object is
 * destroyed. ParseMappingAddresses needs to be told how many repeaters to read, a number
 * RepeaterCount can supply.
 */
#include "drivers/core/DriverObject.h"

#include "drivers/core/NumberText.h"

namespace tarvix::drivers {

int RepeaterCount(const std::array<std::string, 5>& repeaters)
{
    // Scanning from the end lets a gap count: "5", "-1", "7", "-1", "-1" gives 3.
    for (int i = 5; i > 0; --i)
        if (repeaters[static_cast<std::size_t>(i - 1)] != NoRepeater)
            return i;
    return 0;
}

std::optional<TMappingAddresses> ParseMappingAddresses(const TMappingIn& mapping, int repeaterCount)
{
    TMappingAddresses addresses;
    const std::optional<long long> destination = ParseInteger(mapping.Destination);
    if (!destination)
        return std::nullopt;
    addresses.Destination = *destination;
    addresses.RepeaterCount = repeaterCount;
    // The count must be 0 to 5, because it indexes five-element arrays; entries past it stay 0.
    for (int i = 0; i < repeaterCount; ++i) {
        const std::optional<long long> repeater = ParseInteger(mapping.Repeaters[static_cast<std::size_t>(i)]);
        if (!repeater)
            return std::nullopt;
        addresses.Repeaters[static_cast<std::size_t>(i)] = *repeater;
    }
    return addresses;
}

TDriverObject::TDriverObject(std::unique_ptr<IWirelaneCalls> link) : FLink(std::move(link)) {}

TDriverObject::~TDriverObject()
{
    // Destroying the object ends the run: the port is closed.
    if (FLink)
        FLink->ClosePort();
}

ISecurityOperations::~ISecurityOperations() = default;
IRaw360Operations::~IRaw360Operations() = default;
IKOperations::~IKOperations() = default;

} // namespace tarvix::drivers
