// What every export of a driver library shares: C linkage, default
// visibility (everything else in a library is hidden), and a guard that
// lets no exception cross the library boundary.
#pragma once

#include "devices/dll/DriverInterface.h"
#include "drivers/core/DriverLibrary.h"
#include "drivers/core/DriverText.h"

#include <type_traits>

#define TARVIX_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// Checks an export against the shape the program binds.
#define TARVIX_DRIVER_SHAPE(name, type)                                                                                \
    static_assert(std::is_same_v<decltype(&name), type>, #name " does not have the shape the program binds")

namespace tarvix::drivers {

// The result of `body`, or `failure` when it raises anything at all.
template <typename TResult, typename TBody> TResult Guarded(TResult failure, TBody&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// A Boolean export: 1 for true, 0 for false or anything raised.
template <typename TBody> TDriverBool GuardedBool(TBody&& body) noexcept
{
    return Guarded<TDriverBool>(0, [&]() -> TDriverBool { return body() ? 1 : 0; });
}

// A Boolean export that needs the driver object: false without one.
template <typename TBody> TDriverBool OnDriverObject(TBody&& body) noexcept
{
    return GuardedBool([&] {
        TDriverObject* object = TheDriverLibrary().Object();
        return object && body(*object);
    });
}

// The driver object as one of its operation groups; nullptr without an
// object or when the library has no such group.
template <typename TGroup> TGroup* DriverGroup()
{
    return dynamic_cast<TGroup*>(TheDriverLibrary().Object());
}

// A Boolean export of one operation group: false without a driver object
// or when the library has no such group.
template <typename TGroup, typename TBody> TDriverBool OnGroup(TBody&& body) noexcept
{
    return GuardedBool([&] {
        TGroup* group = DriverGroup<TGroup>();
        return group && body(*group);
    });
}

inline bool FromFlag(TDriverBool flag)
{
    return flag != 0;
}

inline void SetFlag(TDriverBool* flag, bool value)
{
    if (flag)
        *flag = value ? 1 : 0;
}

inline bool FlagOf(const TDriverBool* flag)
{
    return flag && *flag != 0;
}

} // namespace tarvix::drivers
