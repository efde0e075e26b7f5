// Choosing the About window's faces among the installed families.

#include "about/AboutFonts.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>

namespace {

// Serif families in the order they resemble Baskerville (a transitional book face), then the
// common serif families a desktop carries.
const char *const kSerifs[] = {
    "Baskerville", "Libre Baskerville", "Baskervville", "Baskerville Old Face",
    "TeX Gyre Pagella", "Liberation Serif", "Tinos", "Nimbus Roman", "TeX Gyre Termes",
    "Noto Serif", "DejaVu Serif", "FreeSerif", "Bitstream Vera Serif",
};

bool Installed(const char *family)
{
    return count_font_styles(family) > 0;
}

// Whether name holds word as a whole word, ignoring case.
bool HasWord(const char *name, const char *word)
{
    size_t n = strlen(word);
    for (const char *p = name; *p; p++) {
        if (strncasecmp(p, word, n) != 0)
            continue;
        bool startOk = p == name || p[-1] == ' ' || p[-1] == '-';
        bool endOk = p[n] == 0 || p[n] == ' ' || p[n] == '-';
        if (startOk && endOk)
            return true;
    }
    return false;
}

std::string PickSerif()
{
    for (const char *family : kSerifs)
        if (Installed(family))
            return family;
    // Any installed family that calls itself a serif (not a sans-serif, nor a monospaced one).
    int32 count = count_font_families();
    for (int32 i = 0; i < count; i++) {
        font_family name;
        uint32 flags = 0;
        if (get_font_family(i, &name, &flags) != B_OK || (flags & B_IS_FIXED))
            continue;
        if (HasWord(name, "serif") && !HasWord(name, "sans") && !HasWord(name, "mono"))
            return name;
    }
    // No serif at all: the plain system family, which always exists.
    return be_plain_font->FamilyName();
}

const std::string &SerifFamily()
{
    static std::once_flag once;
    static std::string *family;
    std::call_once(once, [] { family = new std::string(PickSerif()); });
    return *family;
}

}  // namespace

const char *AboutSerifFamily()
{
    return SerifFamily().c_str();
}

BFont AboutSerif(bool bold)
{
    BFont font;
    font.SetFamilyAndStyle(SerifFamily().c_str(), bold ? "Bold" : "Regular");
    return font;
}

BFont AboutSans(bool bold)
{
    BFont font(bold ? be_bold_font : be_plain_font);
    if (Installed("Swis721 BT"))
        font.SetFamilyAndStyle("Swis721 BT", bold ? "Bold" : "Regular");
    return font;
}
