// The installed font families and styles, read from fontconfig once, and the system fonts.

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kit/interface/FontFaces.h"

namespace font_detail {

// Loads the scalable fonts fontconfig lists into families and styles, answers lookups on them and
// picks the system fonts. Families() runs LoadFamilies on first use, and the lookups, Resolve and
// the public functions at the end read that one list. Nothing changes it after loading, so
// pointers and indices into it stay good without a lock. Resolve turns a generic name into an
// installed style for SystemFonts, whose single instance the three global font pointers share.
uint16 StyleInfo::Face() const
{
    uint16 face = 0;
    if (weight >= FC_WEIGHT_BOLD)
        face |= B_BOLD_FACE;
    if (slant != FC_SLANT_ROMAN)
        face |= B_ITALIC_FACE;
    return face ? face : (uint16)B_REGULAR_FACE;
}

namespace {

std::vector<FamilyInfo> *sFamilies;
std::once_flag sFamiliesOnce;

// The string still belongs to the pattern, so it must be copied or used before the pattern or its
// font set is destroyed.
const char *GetString(FcPattern *p, const char *object)
{
    FcChar8 *s = nullptr;
    if (FcPatternGetString(p, object, 0, &s) != FcResultMatch)
        return nullptr;
    return (const char *)s;
}

int GetInt(FcPattern *p, const char *object, int fallback)
{
    int v;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

int StyleOrder(const StyleInfo &s)
{
    // Width outweighs weight: a bold of normal width scores 120, while a regular of width 75
    // scores 25000 and sorts after it.
    return std::abs(s.width - 100) * 1000 + std::abs(s.weight - FC_WEIGHT_REGULAR);
}

// Runs inside call_once, so nothing here may call Families() or FindFamily(), which would enter
// the same once flag again. FindStyle is usable because it is handed its family.
void LoadFamilies()
{
    // Allocated before anything can fail, so Families() has a list to return, if an empty one,
    // when fontconfig gives nothing.
    sFamilies = new std::vector<FamilyInfo>();
    if (!FcInit())
        return;
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT,
                                            FC_SLANT, FC_WIDTH, FC_SPACING, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set)
        return;
    std::vector<FamilyInfo> &families = *sFamilies;
    for (int i = 0; i < set->nfont; i++) {
        FcPattern *p = set->fonts[i];
        const char *family = GetString(p, FC_FAMILY);
        const char *style = GetString(p, FC_STYLE);
        const char *file = GetString(p, FC_FILE);
        // The length limits matter later: get_font_family and get_font_style copy these names with
        // an unbounded strcpy.
        if (!family || !style || !file || !*family || strlen(family) > B_FONT_FAMILY_LENGTH ||
            strlen(style) > B_FONT_STYLE_LENGTH)
            continue;
        StyleInfo info;
        info.name = style;
        info.file = file;
        info.index = GetInt(p, FC_INDEX, 0);
        info.weight = GetInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
        info.slant = GetInt(p, FC_SLANT, FC_SLANT_ROMAN);
        info.width = GetInt(p, FC_WIDTH, FC_WIDTH_NORMAL);
        // Character-cell fonts rank above FC_MONO and count as fixed; dual-width ones rank below
        // it and do not.
        info.fixed = GetInt(p, FC_SPACING, FC_PROPORTIONAL) >= FC_MONO;
        // Names differing only in case share one family, under the spelling met first.
        auto it = std::find_if(families.begin(), families.end(), [&](const FamilyInfo &f) {
            return strcasecmp(f.name.c_str(), family) == 0;
        });
        if (it == families.end()) {
            families.push_back(FamilyInfo{family, true, {}});
            // push_back may have moved the array, so the iterator is taken afresh.
            it = families.end() - 1;
        }
        // The same style may come from several files (a font installed twice): keep the first.
        if (FindStyle(*it, style))
            continue;
        it->styles.push_back(info);
    }
    FcFontSetDestroy(set);
    for (FamilyInfo &f : families) {
        std::stable_sort(f.styles.begin(), f.styles.end(), [](const StyleInfo &a, const StyleInfo &b) {
            int oa = StyleOrder(a), ob = StyleOrder(b);
            if (oa != ob)
                return oa < ob;
            if (a.slant != b.slant)
                return a.slant < b.slant;
            return a.name < b.name;
        });
        // Replaces the provisional true given when the family was created, now that its styles are
        // known.
        f.fixed = std::all_of(f.styles.begin(), f.styles.end(), [](const StyleInfo &s) { return s.fixed; });
    }
    std::sort(families.begin(), families.end(), [](const FamilyInfo &a, const FamilyInfo &b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
}

// fontconfig's choice for a generic name, as an installed family and style.
void Resolve(const char *generic, bool bold, BFont *font)
{
    const std::vector<FamilyInfo> &families = Families();
    FcPattern *pattern = FcNameParse((const FcChar8 *)generic);
    // Added before the substitutions so that the configuration's rules see the weight too.
    if (bold)
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    // FcFontMatch expects a pattern that has been through both substitutions.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    const FamilyInfo *family = nullptr;
    const StyleInfo *style = nullptr;
    if (match) {
        const char *file = GetString(match, FC_FILE);
        int index = GetInt(match, FC_INDEX, 0);
        for (const FamilyInfo &f : families) {
            // File and face index together identify a style, as one file may hold several faces.
            for (const StyleInfo &s : f.styles)
                if (file && s.file == file && s.index == index) {
                    family = &f;
                    style = &s;
                }
        }
        // The matched file may not be in the list, for example when it was skipped as a duplicate
        // style. The family name then still leads to a near style.
        if (!family) {
            family = FindFamily(GetString(match, FC_FAMILY));
            if (family)
                style = ClosestStyle(*family, bold, false);
        }
        FcPatternDestroy(match);
    }
    // Last resort is the alphabetically first family. With no families at all the font is left as
    // it was.
    if (!family && !families.empty()) {
        family = &families[0];
        style = ClosestStyle(*family, bold, false);
    }
    if (family && style)
        font->SetFamilyAndStyle(family->name.c_str(), style->name.c_str());
}

}  // namespace

const std::vector<FamilyInfo> &Families()
{
    std::call_once(sFamiliesOnce, LoadFamilies);
    return *sFamilies;
}

const FamilyInfo *FindFamily(const char *name)
{
    if (!name)
        return nullptr;
    for (const FamilyInfo &f : Families())
        if (strcasecmp(f.name.c_str(), name) == 0)
            return &f;
    return nullptr;
}

const StyleInfo *FindStyle(const FamilyInfo &family, const char *name)
{
    if (!name)
        return nullptr;
    for (const StyleInfo &s : family.styles)
        if (strcasecmp(s.name.c_str(), name) == 0)
            return &s;
    return nullptr;
}

const StyleInfo *ClosestStyle(const FamilyInfo &family, bool bold, bool italic)
{
    const StyleInfo *best = nullptr;
    int bestScore = 0;
    for (const StyleInfo &s : family.styles) {
        bool isBold = s.weight >= FC_WEIGHT_BOLD, isItalic = s.slant != FC_SLANT_ROMAN;
        // A wrong slant costs more than a wrong weight, and both normally outweigh StyleOrder.
        // Asked for bold italic with only Bold and Italic at normal width, Bold scores 200120 and
        // Italic 100000, so Italic wins. Ties keep the earlier style, and the result is null only
        // for a family without styles.
        int score = (isBold != bold) * 100000 + (isItalic != italic) * 200000 + StyleOrder(s);
        if (!best || score < bestScore) {
            best = &s;
            bestScore = score;
        }
    }
    return best;
}

SystemFonts::SystemFonts()
{
    Resolve("sans-serif", false, &plain);
    Resolve("sans-serif", true, &bold);
    Resolve("monospace", false, &fixed);
    for (BFont *f : {&plain, &bold, &fixed})
        f->SetSize(12);
}

SystemFonts &SystemFonts::Get()
{
    // Built on first use and never destroyed: fonts may be used until the very end.
    static SystemFonts *fonts = new SystemFonts();
    return *fonts;
}

}  // namespace font_detail

using namespace font_detail;

// These initialisers run at program start, so the font list is normally loaded before main.
const BFont *be_plain_font = &SystemFonts::Get().plain;
const BFont *be_bold_font = &SystemFonts::Get().bold;
const BFont *be_fixed_font = &SystemFonts::Get().fixed;

int32 count_font_families()
{
    return (int32)Families().size();
}

status_t get_font_family(int32 index, font_family *name, uint32 *flags)
{
    const std::vector<FamilyInfo> &families = Families();
    if (!name)
        return B_BAD_VALUE;
    if (index < 0 || index >= (int32)families.size())
        return B_BAD_VALUE;
    strcpy(*name, families[index].name.c_str());
    if (flags)
        *flags = families[index].fixed ? B_IS_FIXED : 0;
    return B_OK;
}

int32 count_font_styles(const char *family)
{
    const FamilyInfo *f = FindFamily(family);
    return f ? (int32)f->styles.size() : 0;
}

// A null name is reported before an unknown family, and an unknown family before a bad index.
status_t get_font_style(const char *family, int32 index, font_style *name, uint32 *flags)
{
    const FamilyInfo *f = FindFamily(family);
    if (!name)
        return B_BAD_VALUE;
    if (!f)
        return B_NAME_NOT_FOUND;
    if (index < 0 || index >= (int32)f->styles.size())
        return B_BAD_VALUE;
    strcpy(*name, f->styles[index].name.c_str());
    if (flags)
        *flags = f->styles[index].fixed ? B_IS_FIXED : 0;
    return B_OK;
}

// The list is read only once, so there is never a change to report.
bool update_font_families(bool)
{
    return false;
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig (2.14) loses a few small blocks while parsing its configuration in FcInit; they are
// not ours to free. So does D-Bus (1.14), which SDL's x11 video driver starts for the desktop's
// input methods. LeakSanitizer asks for this list when it starts.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
#endif
