/*
 * Finds the next file sharing a document's stem in one pass over the folder, remembering the first
 * match in case the scan has to wrap.
 */
#include "app/SuffixScan.h"

#include <cstring>

int32 SuffixStem(const char *name)
{
    if (name == nullptr)
        return 0;
    const char *dot = strrchr(name, '.');
    if (dot == nullptr || dot == name)
        return 0;
    // For main.cpp the dot is at index 4, so the result is 5.
    return static_cast<int32>(dot - name) + 1;
}

int32 SuffixChoice(const std::vector<SuffixEntry> &entries, const char *self)
{
    int32 k = SuffixStem(self);
    if (k == 0)
        return -1;
    std::string stem(self, static_cast<size_t>(k));
    int32 first = -1;
    bool foundSelf = false;
    for (size_t i = 0; i < entries.size(); i++) {
        const SuffixEntry &e = entries[i];
        bool candidate = !e.folder && e.name.compare(0, stem.size(), stem) == 0 &&
                         e.name.size() >= stem.size();
        if (candidate) {
            std::string rest = e.name.substr(stem.size());
            if (rest == "o" || rest == "xSYM")
                candidate = false;
        }
        if (candidate) {
            if (foundSelf)
                return static_cast<int32>(i);
            if (first < 0)
                first = static_cast<int32>(i);
        }
        // Tested after the candidate check, so that self's entry does not count as its own
        // successor; it can still become first, so a lone main.cpp gets its own index back.
        if (!foundSelf && !e.folder && e.name == self)
            foundSelf = true;
    }
    if (!foundSelf)
        return -1;
    return first;
}
