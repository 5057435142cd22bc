// Texts across the driver interface: the length-prefixed TDriverText of
// devices/dll/DriverInterface.h and the library's own std::string.
#pragma once

#include "devices/dll/DriverInterface.h"

#include <cstdint>
#include <string>

namespace tarvix::drivers {

// The characters of a text handed in (at most 255).
std::string FromDriverText(const TDriverText& text);
// A text to hand in: cut at 255 characters.
TDriverText ToDriverText(const std::string& text);

// A caller's buffer for a text handed back, with the capacity the caller
// passed beside it.
class TOutText
{
public:
    TOutText(TDriverText* buffer, std::int32_t capacity) : FBuffer(buffer), FCapacity(capacity) {}
    // What the caller handed in (an in/out text); empty without a buffer.
    std::string Get() const;
    // Writes at most the capacity (and never more than 255 characters); a
    // missing buffer or a capacity below 1 takes nothing.
    void Set(const std::string& text) const;

private:
    TDriverText* FBuffer;
    std::int32_t FCapacity;
};

} // namespace tarvix::drivers
