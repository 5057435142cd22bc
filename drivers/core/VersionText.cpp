/*
 * Splits each text at its dots into a list of numbers and compares the two lists from the left,
 * once it is known which texts could be read at all.
 */
#include "drivers/core/VersionText.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace tarvix::drivers {

namespace {

std::optional<std::vector<long long>> ParseVersion(std::string_view text)
{
    std::vector<long long> numbers;
    for (;;) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // An empty part stands for an empty text or a leading, trailing or doubled dot. The count
        // is tested before the push, so a fifth number fails.
        if (part.empty() || numbers.size() == 4)
            return std::nullopt;
        long long value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // "1a" fails because the parse stops before the a. "-0" would pass as 0 without the test
        // for the sign.
        if (error != std::errc() || end != part.data() + part.size() || part.front() == '-' || value > 0x7FFFFFFF)
            return std::nullopt;
        numbers.push_back(value);
        if (dot == std::string_view::npos)
            return numbers;
        text.remove_prefix(dot + 1);
    }
}

} // namespace

int CompareVersionTexts(std::string_view first, std::string_view second)
{
    const auto a = ParseVersion(first);
    const auto b = ParseVersion(second);
    if (!a && !b)
        return 2;
    if (!a)
        return 0;
    if (!b)
        return 1;
    const std::size_t common = std::min(a->size(), b->size());
    // "1.2" against "1.10" is decided at the second number: 2 is below 10, so 3.
    for (std::size_t i = 0; i < common; ++i)
        if ((*a)[i] != (*b)[i])
            return (*a)[i] < (*b)[i] ? 3 : 5;
    if (a->size() == b->size())
        return 4;
    // "1.3" against "1.3.0" gives 3, though only a zero was added.
    return a->size() < b->size() ? 3 : 5;
}

} // namespace tarvix::drivers
