// Dotted version texts ("1.3", "2.0.1"), compared number by number.
#pragma once

#include <string_view>

namespace tarvix::drivers {

// 0 when only `first` is no version text, 1 when only `second` is none, 2
// when neither is one; otherwise 3 when first is lower, 4 when both are
// equal, 5 when first is higher. A version text is one to four decimal
// numbers joined by dots; with an equal common beginning the version with
// more numbers is the higher one.
int CompareVersionTexts(std::string_view first, std::string_view second);

} // namespace tarvix::drivers
