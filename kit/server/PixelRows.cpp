// Copying rows of pixels into the screen's surface: plain copies for short rows, streaming
// stores for long ones.

#include "kit/server/PixelRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>

namespace kit_private {

namespace {

// Below this a row is copied plainly: streaming a few cache lines gains nothing.
constexpr size_t kStreamFrom = 1024;

}  // namespace

void copy_pixel_row(uint8 *to, const uint8 *from, size_t bytes)
{
#if defined(__SSE2__)
    if (bytes >= kStreamFrom) {
        // Up to the destination's first 16-byte boundary by plain copy, then 64 bytes a step.
        const size_t head = (16 - ((uintptr_t)to & 15)) & 15;
        memcpy(to, from, head);
        to += head;
        from += head;
        bytes -= head;
        const size_t blocks = bytes / 64;
        for (size_t i = 0; i < blocks; i++) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 48));
            _mm_stream_si128(reinterpret_cast<__m128i *>(to), a);
            _mm_stream_si128(reinterpret_cast<__m128i *>(to + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i *>(to + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i *>(to + 48), d);
            to += 64;
            from += 64;
        }
        bytes -= blocks * 64;
    }
#endif
    memcpy(to, from, bytes);
}

void pixel_rows_done()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace kit_private
