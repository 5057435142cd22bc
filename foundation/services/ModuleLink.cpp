#include "foundation/services/ModuleLink.h"

#include <utility>

namespace {

TModuleLinkFactory& InstalledFactory()
{
    static TModuleLinkFactory factory;
    return factory;
}

} // namespace

bool TModuleFirmwareState::FirmwareAtLeast(int hundredths) const
{
    return ModuleFirmwareVersion + 1e-9 >= hundredths / 100.0;
}

TModuleFirmwareState& ModuleState()
{
    static TModuleFirmwareState state;
    return state;
}

ILegacyModuleTarget::~ILegacyModuleTarget() = default;

IModuleLink::~IModuleLink() = default;

TModuleLinkFactory SetModuleLinkFactory(TModuleLinkFactory factory)
{
    return std::exchange(InstalledFactory(), std::move(factory));
}

std::unique_ptr<IModuleLink> CreateModuleLink(int comPort)
{
    const TModuleLinkFactory& factory = InstalledFactory();
    return factory ? factory(comPort) : nullptr;
}
