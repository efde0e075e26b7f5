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

#if defined(__SSE2__)

// The needle's first and last bytes, for testing 16 candidates at once. Or-ing 0x20 into a
// haystack byte folds its case where the needle's byte is a letter.
class EndBytes {
public:
    explicit EndBytes(const std::string &lower)
        : fTail(lower.size() - 1)
    {
        const unsigned char c0 = static_cast<unsigned char>(lower[0]);
        const unsigned char cl = static_cast<unsigned char>(lower[fTail]);
        fFirst = _mm_set1_epi8(char(c0));
        fLast = _mm_set1_epi8(char(cl));
        fOrFirst = _mm_set1_epi8(IsLetter(c0) ? 0x20 : 0);
        fOrLast = _mm_set1_epi8(IsLetter(cl) ? 0x20 : 0);
    }

    // Bit k is set when the candidate at at + k has both end bytes of the needle; the needle's
    // last byte is read from at + k + length - 1, so 16 + length - 1 bytes must be readable.
    unsigned Candidates(const char *at) const
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + fTail));
        const __m128i m = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, fOrFirst), fFirst),
                                        _mm_cmpeq_epi8(_mm_or_si128(b, fOrLast), fLast));
        return unsigned(_mm_movemask_epi8(m));
    }

private:
    size_t fTail;  // the needle's length - 1 (the needle is not empty)
    __m128i fFirst, fLast, fOrFirst, fOrLast;
};

#endif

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
    const EndBytes ends(fLower);
    for (; i + 16 <= candidates; i += 16) {
        unsigned bits = ends.Candidates(hay + i);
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
    const EndBytes ends(fLower);
    while (end >= 16) {
        const size_t i = end - 16;
        unsigned bits = ends.Candidates(hay + i);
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
