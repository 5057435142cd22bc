// Sixteen bytes of a record at a time: the helpers the character field
// decoders share (SSE2; callers keep a plain fallback).
#pragma once

#include "platform/dbase/DbfStructure.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace dbf::simd {

// The bits of the lanes of `bytes` that are padding of a character field
// (blanks and NULs).
inline unsigned PaddingLanes(__m128i bytes)
{
    return unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_setzero_si128()))));
}

// The bits of the lanes of `bytes` in the upper half of the code page.
inline unsigned UpperLanes(__m128i bytes)
{
    return unsigned(_mm_movemask_epi8(bytes));
}

inline __m128i Load(const char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The sixteen bytes as characters, each byte its own code point.
inline void StoreWidened(__m128i bytes, char16_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
}

// The length of a text whose last character lies in the highest bit of
// `text` (the lanes of a block at `at` that are no padding); `size` when
// there is none.
inline int TextEnd(unsigned text, int at, int size)
{
    return text != 0 ? at + 32 - __builtin_clz(text) : size;
}

// The text of a character field of at least 16 bytes decoded into `out`;
// answers its length. Nothing outside the field is read or written: its
// blocks run from its start, the last one moved back to end with it. The
// text's end is found first, and only the blocks that hold the text are
// widened. Padding (blanks and NULs) is never in the upper half, so an
// upper-half byte in those blocks is the text's, which is then decoded again
// through the code page.
inline __attribute__((always_inline)) int DecodeLongField(int length, const char* data, char16_t* out)
{
    if (length <= 32) {
        // The common case: two blocks, the second one ending with the field.
        const __m128i first = Load(data);
        const __m128i last = Load(data + length - 16);
        const int size =
            TextEnd(~PaddingLanes(last) & 0xFFFFu, length - 16, TextEnd(~PaddingLanes(first) & 0xFFFFu, 0, 0));
        if (size == 0)
            return 0;
        unsigned upper = UpperLanes(first);
        StoreWidened(first, out);
        if (size > 16) {
            upper |= UpperLanes(last);
            StoreWidened(last, out + length - 16);
        }
        if (upper != 0)
            dbf::DecodeCodePage(data, size, out);
        return size;
    }
    int size = 0;
    for (int i = 0; i < length; i += 16) {
        const int at = i + 16 <= length ? i : length - 16;
        size = TextEnd(~PaddingLanes(Load(data + at)) & 0xFFFFu, at, size);
    }
    unsigned upper = 0;
    for (int i = 0; i < size; i += 16) {
        const int at = i + 16 <= length ? i : length - 16;
        const __m128i bytes = Load(data + at);
        upper |= UpperLanes(bytes);
        StoreWidened(bytes, out + at);
    }
    if (upper != 0)
        dbf::DecodeCodePage(data, size, out);
    return size;
}

// A field shorter than 16 bytes held in the low `length` lanes of `bytes`
// (what the other lanes hold does not count): its text widened into `out`
// (16 characters written), its length answered.
inline int DecodeShortLanes(int length, __m128i bytes, char16_t* out)
{
    const unsigned lanes = (1u << length) - 1;
    const int size = TextEnd(~PaddingLanes(bytes) & lanes, 0, 0);
    if (UpperLanes(bytes) & ((1u << size) - 1)) {
        alignas(16) char held[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(held), bytes);
        dbf::DecodeCodePage(held, size, out);
        return size;
    }
    StoreWidened(bytes, out);
    return size;
}

} // namespace dbf::simd
#endif
