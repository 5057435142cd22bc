// The serial module links of communications, installed for one test.
#pragma once

#include "comms/VVCommModuleLink.h"
#include "foundation/services/ModuleLink.h"

namespace tarvix::test {

class TCommsModuleLinks
{
public:
    TCommsModuleLinks() = default;

private:
    TScopedInstall<TModuleLinkFactory> FInstall{ModuleLinkSeam(), CommsModuleLinkFactory()};
};

} // namespace tarvix::test
