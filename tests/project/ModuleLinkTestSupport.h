// The serial module links of communications, installed for one test.
#pragma once

#include "comms/VVCommModuleLink.h"
#include "foundation/services/ModuleLink.h"

namespace tarvix::test {

class TCommsModuleLinks
{
public:
    TCommsModuleLinks() : FPrevious(InstallCommsModuleLinks()) {}
    ~TCommsModuleLinks() { SetModuleLinkFactory(std::move(FPrevious)); }
    TCommsModuleLinks(const TCommsModuleLinks&) = delete;
    TCommsModuleLinks& operator=(const TCommsModuleLinks&) = delete;

private:
    TModuleLinkFactory FPrevious;
};

} // namespace tarvix::test
