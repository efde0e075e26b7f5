#include "document/TextSearch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c | 0x20 : c;
}

inline bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z');
}

}  // namespace

NoCaseNeedle::NoCaseNeedle(const char *text, size_t length)
    : fLower(text, length)
{
    for (char &c : fLower)
        c = char(Fold(static_cast<unsigned char>(c)));
}

bool NoCaseNeedle::MatchesAt(const char *hay) const
{
    const unsigned char *h = reinterpret_cast<const unsigned char *>(hay);
    const unsigned char *n = reinterpret_cast<const unsigned char *>(fLower.data());
    for (size_t i = 0; i < fLower.size(); i++) {
        if (Fold(h[i]) != n[i])
            return false;
    }
    return true;
}

// Both scans look at the first and the last byte of the needle for 16 candidates at a time and
// verify only where both match, so common first letters do not cost a full compare each.
ptrdiff_t NoCaseNeedle::First(const char *hay, size_t length) const
{
    const size_t n = fLower.size();
    if (n == 0 || length < n)
        return -1;
    const size_t candidates = length - n + 1;
    size_t i = 0;
#if defined(__SSE2__)
    const unsigned char c0 = static_cast<unsigned char>(fLower[0]);
    const unsigned char cl = static_cast<unsigned char>(fLower[n - 1]);
    const __m128i first = _mm_set1_epi8(char(c0));
    const __m128i last = _mm_set1_epi8(char(cl));
    const __m128i or0 = _mm_set1_epi8(IsLetter(c0) ? 0x20 : 0);
    const __m128i orl = _mm_set1_epi8(IsLetter(cl) ? 0x20 : 0);
    for (; i + 16 <= candidates; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i + n - 1));
        const __m128i m = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, or0), first),
                                        _mm_cmpeq_epi8(_mm_or_si128(b, orl), last));
        unsigned bits = unsigned(_mm_movemask_epi8(m));
        while (bits != 0) {
            const unsigned k = unsigned(__builtin_ctz(bits));
            if (MatchesAt(hay + i + k))
                return ptrdiff_t(i + k);
            bits &= bits - 1;
        }
    }
#endif
    for (; i < candidates; i++) {
        if (MatchesAt(hay + i))
            return ptrdiff_t(i);
    }
    return -1;
}

ptrdiff_t NoCaseNeedle::Last(const char *hay, size_t length) const
{
    const size_t n = fLower.size();
    if (n == 0 || length < n)
        return -1;
    size_t end = length - n + 1;  // candidates are 0 .. end - 1
#if defined(__SSE2__)
    const unsigned char c0 = static_cast<unsigned char>(fLower[0]);
    const unsigned char cl = static_cast<unsigned char>(fLower[n - 1]);
    const __m128i first = _mm_set1_epi8(char(c0));
    const __m128i last = _mm_set1_epi8(char(cl));
    const __m128i or0 = _mm_set1_epi8(IsLetter(c0) ? 0x20 : 0);
    const __m128i orl = _mm_set1_epi8(IsLetter(cl) ? 0x20 : 0);
    while (end >= 16) {
        const size_t i = end - 16;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i + n - 1));
        const __m128i m = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, or0), first),
                                        _mm_cmpeq_epi8(_mm_or_si128(b, orl), last));
        unsigned bits = unsigned(_mm_movemask_epi8(m));
        while (bits != 0) {
            const unsigned k = 31u - unsigned(__builtin_clz(bits));
            if (MatchesAt(hay + i + k))
                return ptrdiff_t(i + k);
            bits &= ~(1u << k);
        }
        end = i;
    }
#endif
    while (end > 0) {
        end--;
        if (MatchesAt(hay + end))
            return ptrdiff_t(end);
    }
    return -1;
}
