// The heap as the program sets it up at its start: memory a closed project
// frees stays for the next one.
#include "app/ProgramMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Built with AddressSanitizer, the sanitizer's allocator stands in for the
// C library's heap, which has none of its settings.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizerHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizerHeap = true;
#else
constexpr bool SanitizerHeap = false;
#endif
#else
constexpr bool SanitizerHeap = false;
#endif

#if defined(__GLIBC__)
TEST(ProgramMemory, FreedMemoryStaysOnTheHeapAndLargeBlocksComeFromIt)
{
    if (SanitizerHeap)
        GTEST_SKIP() << "the sanitizer's allocator replaces the heap";
    ASSERT_TRUE(SetProgramMemoryUse());
    // A block of 4 MiB and 24 MiB in blocks of 64 KiB, all written, then
    // freed: the large block comes from the heap and the heap keeps what was
    // freed (the default settings map such a block on its own and give the
    // heap's top back).
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* large = std::malloc(4 << 20);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "the large block has no mapping of its own";
    std::memset(large, 1, 4 << 20);
    std::vector<void*> blocks;
    for (int i = 0; i < 384; ++i) {
        blocks.push_back(std::malloc(64 << 10));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 1, 64 << 10);
    }
    const std::size_t peak = mallinfo2().arena;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    std::free(large);
    EXPECT_EQ(mallinfo2().arena, peak) << "the heap kept what was freed";
}
#endif

} // namespace
