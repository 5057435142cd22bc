#include "drivers/core/DriverObject.h"

namespace tarvix::drivers {

int RepeaterCount(const std::array<std::string, 5>& repeaters)
{
    for (int i = 5; i > 0; --i)
        if (repeaters[static_cast<std::size_t>(i - 1)] != NoRepeater)
            return i;
    return 0;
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
