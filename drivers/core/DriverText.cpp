/*
 * Copies text between std::string and the length-prefixed driver form by byte count, so zero bytes
 * inside a text survive. Each copy is cut at TARVIX_DRIVER_TEXT_MAX.
 */
#include "drivers/core/DriverText.h"

#include <algorithm>
#include <cstring>

namespace tarvix::drivers {

std::string FromDriverText(const TDriverText& text)
{
    const std::size_t length = std::min<std::size_t>(text.Length, TARVIX_DRIVER_TEXT_MAX);
    return std::string(text.Chars, length);
}

TDriverText ToDriverText(const std::string& text)
{
    // Zeroed first, so the characters past the text are defined.
    TDriverText result{};
    const std::size_t length = std::min<std::size_t>(text.size(), TARVIX_DRIVER_TEXT_MAX);
    result.Length = static_cast<std::uint8_t>(length);
    std::memcpy(result.Chars, text.data(), length);
    return result;
}

std::string TOutText::Get() const
{
    return FBuffer ? FromDriverText(*FBuffer) : std::string();
}

void TOutText::Set(const std::string& text) const
{
    if (!FBuffer || FCapacity < 1)
        return;
    // The check above leaves a capacity of at least 1, so this cast cannot turn a negative one
    // into a huge limit.
    const std::size_t limit = std::min<std::size_t>(static_cast<std::size_t>(FCapacity), TARVIX_DRIVER_TEXT_MAX);
    const std::size_t length = std::min(text.size(), limit);
    FBuffer->Length = static_cast<std::uint8_t>(length);
    std::memcpy(FBuffer->Chars, text.data(), length);
}

} // namespace tarvix::drivers
