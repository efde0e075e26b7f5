#pragma once
// Case-blind search over contiguous bytes (ASCII letters fold; every other byte must match exactly).
// The document's find commands fetch large pieces of the text tree and search them with these.

#include <cstddef>
#include <cstdint>
#include <string>

// A search string prepared once: its bytes with ASCII capitals lowered.
class NoCaseNeedle {
public:
    NoCaseNeedle(const char *text, size_t length);

    size_t Length() const { return fLower.size(); }

    // Start of the first match that lies wholly inside hay[0 .. length), or -1.
    ptrdiff_t First(const char *hay, size_t length) const;
    // Start of the last match that lies wholly inside hay[0 .. length), or -1.
    ptrdiff_t Last(const char *hay, size_t length) const;
    // Whether the Length() bytes at hay match.
    bool MatchesAt(const char *hay) const;

private:
    std::string fLower;
};
