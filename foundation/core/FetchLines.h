// Asking memory ahead for what a pass over many objects will read next.
#pragma once

#include <cstddef>

// Asks for the cache lines of `size` bytes from `object` on, for reading:
// the pass that reads them a little later does not wait on each.
inline void FetchLines(const void* object, std::size_t size)
{
    constexpr std::size_t Line = 64;
    const auto* bytes = static_cast<const char*>(object);
    for (std::size_t offset = 0; offset < size; offset += Line)
        __builtin_prefetch(bytes + offset);
}
