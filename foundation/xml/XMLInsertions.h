// How often an element was placed before another child (or moved) through
// TXMLBase on this thread. Indexes of an element's children that follow
// appends themselves compare it before and after to learn that an element
// may stand where they did not look.
#pragma once

#include <cstdint>

std::uint64_t XMLElementsInsertedBefore();
