// The set of addresses behind TObjectBasic::IsValidObject: which objects are
// alive now. Every model object and every field enters it when it is made and
// leaves it when it is freed, so entering and leaving must be cheap.
//
// Addresses are kept by the 16 KiB page they lie on: each page that holds
// objects has a bitmap with one bit per 8-byte step of the page. Objects made
// one after another lie close together, so they mark bits of the same bitmap
// (one cache line) instead of one scattered slot each; the pages themselves
// are found through a small hash table and the page used last is remembered
// (a page holds a few list items, each with the block of its fields, so the
// next object made usually lies on that page too).
// The answers are exact: an address is in the set exactly when it was
// inserted and not removed since. Addresses that are no multiple of 8 (no
// object lies at one) are kept apart in a plain list.
//
// Not thread-safe: the owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TLiveAddressSet
{
public:
    // Adds the address; nothing when it is in the set already or nil.
    void Insert(const void* address)
    {
        // Objects made one after another usually lie on the page used last.
        const auto key = reinterpret_cast<std::uintptr_t>(address);
        if (key != 0 && (key & ((std::uintptr_t(1) << StepBits) - 1)) == 0 && FLastIndex != NoPage &&
            PageOf(key) == FLastNumber) {
            Mark(FPages[FLastIndex], key);
            return;
        }
        InsertElsewhere(address);
    }
    // Removes the address; nothing when it is not in the set.
    void Remove(const void* address);
    bool Contains(const void* address) const;
    std::size_t Count() const { return FCount; }
    // The pages that hold at least one address.
    std::size_t PageCount() const { return FPages.size() - FFreePages.size(); }

private:
    static constexpr int PageBits = 14;
    static constexpr int StepBits = 3;
    static constexpr int WordsPerPage = (1 << (PageBits - StepBits)) / 64;
    static constexpr std::uint32_t NoPage = ~std::uint32_t(0);

    struct TPage
    {
        std::uintptr_t Number = 0;
        std::uint64_t Bits[WordsPerPage] = {};
    };

    static std::uintptr_t PageOf(std::uintptr_t address) { return address >> PageBits; }
    static int StepOf(std::uintptr_t address)
    {
        return static_cast<int>((address & ((std::uintptr_t(1) << PageBits) - 1)) >> StepBits);
    }

    void Mark(TPage& page, std::uintptr_t key)
    {
        const int step = StepOf(key);
        std::uint64_t& word = page.Bits[step >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (step & 63);
        if ((word & bit) == 0) {
            word |= bit;
            ++FCount;
        }
    }
    void InsertElsewhere(const void* address);
    // The page's index in FPages, or NoPage.
    std::uint32_t FindPage(std::uintptr_t number) const;
    std::uint32_t FindOrAddPage(std::uintptr_t number);
    void DropPage(std::uint32_t index);
    std::size_t Home(std::uintptr_t number) const;
    std::size_t Mask() const { return FSlots.size() - 1; }
    void GrowSlots();

    // The pages in use and unused ones waiting in FFreePages.
    std::vector<TPage> FPages;
    std::vector<std::uint32_t> FFreePages;
    // Open addressing with linear probing over page indexes plus one (0:
    // empty); at most half full; the size is a power of two.
    std::vector<std::uint32_t> FSlots;
    int FSlotBits = 0;
    // The page found last, so that a run of objects on one page skips the table.
    mutable std::uintptr_t FLastNumber = 0;
    mutable std::uint32_t FLastIndex = NoPage;
    std::vector<std::uintptr_t> FUnaligned;
    std::size_t FCount = 0;
};
