/*
 * Keeps an exact set of addresses as page bitmaps, found through a hash table of page numbers.
 * Insertions that miss the last-used page arrive here and add a page where needed, while removals
 * clear a bit and give up a page once its bitmap is empty. The cached page, the slot table and the
 * list of free pages describe the same pages, so dropping a page must update all three. Addresses
 * that are no multiple of 8 bypass the pages but share the count.
 */
#include "foundation/objects/LiveAddressSet.h"

#include <algorithm>

namespace {

constexpr std::uintptr_t StepMask = (std::uintptr_t(1) << 3) - 1;

bool IsEmpty(const std::uint64_t* words, int count)
{
    std::uint64_t any = 0;
    for (int i = 0; i < count; ++i)
        any |= words[i];
    return any == 0;
}

} // namespace

void TLiveAddressSet::InsertElsewhere(const void* address)
{
    const auto key = reinterpret_cast<std::uintptr_t>(address);
    if (key == 0)
        return;
    if ((key & StepMask) != 0) {
        if (std::find(FUnaligned.begin(), FUnaligned.end(), key) == FUnaligned.end()) {
            FUnaligned.push_back(key);
            ++FCount;
        }
        return;
    }
    Mark(FPages[FindOrAddPage(PageOf(key))], key);
}

void TLiveAddressSet::Remove(const void* address)
{
    const auto key = reinterpret_cast<std::uintptr_t>(address);
    if (key == 0)
        return;
    if ((key & StepMask) != 0) {
        // Order in this list has no meaning, so the last entry fills the gap and nothing is
        // shifted.
        const auto found = std::find(FUnaligned.begin(), FUnaligned.end(), key);
        if (found != FUnaligned.end()) {
            *found = FUnaligned.back();
            FUnaligned.pop_back();
            --FCount;
        }
        return;
    }
    const std::uint32_t index = FindPage(PageOf(key));
    if (index == NoPage)
        return;
    TPage& page = FPages[index];
    const int step = StepOf(key);
    // Byte offset 520 in a page is step 65: word 1, bit 1.
    std::uint64_t& word = page.Bits[step >> 6];
    const std::uint64_t bit = std::uint64_t(1) << (step & 63);
    if ((word & bit) == 0)
        return;
    word &= ~bit;
    --FCount;
    // Testing the word just changed first spares the scan of the page's 32 words while neighbours
    // are still set.
    if (word == 0 && IsEmpty(page.Bits, WordsPerPage))
        DropPage(index);
}

bool TLiveAddressSet::Contains(const void* address) const
{
    const auto key = reinterpret_cast<std::uintptr_t>(address);
    if (key == 0)
        return false;
    if ((key & StepMask) != 0)
        return std::find(FUnaligned.begin(), FUnaligned.end(), key) != FUnaligned.end();
    const std::uint32_t index = FindPage(PageOf(key));
    if (index == NoPage)
        return false;
    const int step = StepOf(key);
    return (FPages[index].Bits[step >> 6] >> (step & 63)) & 1;
}

std::size_t TLiveAddressSet::Home(std::uintptr_t number) const
{
    // The product's top FSlotBits bits pick the slot: with 256 slots the shift is 56, giving 0 to
    // 255. The table must exist already, since zero bits would mean a shift by 64.
    return static_cast<std::size_t>((std::uint64_t(number) * 0x9E3779B97F4A7C15ull) >> (64 - FSlotBits));
}

std::uint32_t TLiveAddressSet::FindPage(std::uintptr_t number) const
{
    if (FLastIndex != NoPage && FLastNumber == number)
        return FLastIndex;
    if (FSlots.empty())
        return NoPage;
    for (std::size_t slot = Home(number); FSlots[slot] != 0; slot = (slot + 1) & Mask()) {
        const std::uint32_t index = FSlots[slot] - 1;
        if (FPages[index].Number == number) {
            FLastNumber = number;
            FLastIndex = index;
            return index;
        }
    }
    return NoPage;
}

std::uint32_t TLiveAddressSet::FindOrAddPage(std::uintptr_t number)
{
    const std::uint32_t found = FindPage(number);
    if (found != NoPage)
        return found;
    // Must precede the probing below, because growth changes both Home and Mask. The 129th page
    // turns 256 slots into 512; the slots left empty are what ends every probe.
    if ((PageCount() + 1) * 2 > FSlots.size())
        GrowSlots();
    std::uint32_t index = 0;
    if (!FFreePages.empty()) {
        index = FFreePages.back();
        FFreePages.pop_back();
        FPages[index] = TPage{};
    } else {
        index = static_cast<std::uint32_t>(FPages.size());
        FPages.emplace_back();
    }
    FPages[index].Number = number;
    std::size_t slot = Home(number);
    while (FSlots[slot] != 0)
        slot = (slot + 1) & Mask();
    FSlots[slot] = index + 1;
    FLastNumber = number;
    FLastIndex = index;
    return index;
}

void TLiveAddressSet::DropPage(std::uint32_t index)
{
    std::size_t hole = Home(FPages[index].Number);
    while (FSlots[hole] != index + 1)
        hole = (hole + 1) & Mask();
    // Move back every later entry of the run that may not stay behind the hole.
    for (std::size_t next = (hole + 1) & Mask(); FSlots[next] != 0; next = (next + 1) & Mask()) {
        const std::size_t home = Home(FPages[FSlots[next] - 1].Number);
        // With the hole at 5, an entry at 7 whose home is 6 stays, but one with home 5 moves, or
        // lookups would stop at the hole. The second form covers runs that wrap past the table's
        // end.
        const bool homeBetween = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (!homeBetween) {
            FSlots[hole] = FSlots[next];
            hole = next;
        }
    }
    FSlots[hole] = 0;
    FFreePages.push_back(index);
    // Otherwise Insert would go on marking bits in a page that is already free.
    if (FLastIndex == index)
        FLastIndex = NoPage;
}

void TLiveAddressSet::GrowSlots()
{
    std::vector<std::uint32_t> previous(FSlots.empty() ? 256 : FSlots.size() * 2, 0);
    FSlots.swap(previous);
    // Home depends on this, so it is recomputed before the old entries are placed again.
    FSlotBits = 0;
    while ((std::size_t(1) << FSlotBits) < FSlots.size())
        ++FSlotBits;
    for (std::uint32_t entry : previous) {
        if (entry == 0)
            continue;
        std::size_t slot = Home(FPages[entry - 1].Number);
        while (FSlots[slot] != 0)
            slot = (slot + 1) & Mask();
        FSlots[slot] = entry;
    }
}
