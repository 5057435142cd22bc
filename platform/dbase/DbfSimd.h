// Sixteen bytes of a record at a time: the helpers the character field
// decoders share (SSE2; callers keep a plain fallback).
#pragma once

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

// A block of a character field at `at`, its lanes of `lanes` counted:
// widened into `out + at`, the text's end `size` moved past its last
// character in the block, its lanes in the upper half added to `upper`.
inline void WidenBlock(__m128i bytes, unsigned lanes, int at, char16_t* out, int& size, unsigned& upper)
{
    size = TextEnd(~PaddingLanes(bytes) & lanes, at, size);
    upper |= UpperLanes(bytes) & lanes;
    StoreWidened(bytes, out + at);
}

} // namespace dbf::simd
#endif
