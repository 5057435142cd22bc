/*
 * Reaches the gateway module through an installed factory and keeps one shared firmware state for
 * the program.
 */
#include "foundation/services/ModuleLink.h"

#include <utility>

bool TModuleFirmwareState::FirmwareAtLeast(int hundredths) const
{
    // The 1e-9 absorbs binary rounding: a version a hair under 1.79 still passes for 179.
    return ModuleFirmwareVersion + 1e-9 >= hundredths / 100.0;
}

TModuleFirmwareState& ModuleState()
{
    static TModuleFirmwareState state;
    return state;
}

ILegacyModuleTarget::~ILegacyModuleTarget() = default;

IModuleLink::~IModuleLink() = default;

TSeam<TModuleLinkFactory>& ModuleLinkSeam()
{
    static TSeam<TModuleLinkFactory> seam;
    return seam;
}

std::unique_ptr<IModuleLink> CreateModuleLink(int comPort)
{
    const TModuleLinkFactory& factory = ModuleLinkSeam().Get();
    return factory ? factory(comPort) : nullptr;
}
