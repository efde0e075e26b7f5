#pragma once
// BFont: a font description (family, style, size, shear, rotation, spacing, encoding, face, flags)
// with fast measurement. Faces come from fontconfig; a family that is not installed resolves to a
// real installed font (the plain system font's family), so every BFont can measure and draw.
//
// Threads: a BFont is a value; distinct objects may be used on any threads at once, and const
// operations (StringWidth, GetHeight, GetEscapements) may run on one object from several threads.
// The faces and sized instances behind fonts are built once, kept for the program's life in a
// process-wide cache guarded by its own mutex, and read without locks once published. The font
// family list is read from fontconfig once, on first use, and never changes afterwards.

#include <atomic>

#include "kit/interface/Point.h"
#include "kit/support/SupportDefs.h"

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

// Which attributes of a font an operation means.
enum {
    B_FONT_FAMILY_AND_STYLE = 0x00000001,
    B_FONT_SIZE = 0x00000002,
    B_FONT_SHEAR = 0x00000004,
    B_FONT_ROTATION = 0x00000008,
    B_FONT_SPACING = 0x00000010,
    B_FONT_ENCODING = 0x00000020,
    B_FONT_FACE = 0x00000040,
    B_FONT_FLAGS = 0x00000080,
    B_FONT_ALL = 0x000000FF
};

// Spacing modes; all measure with hinted advances, so they agree here.
enum { B_CHAR_SPACING = 0, B_STRING_SPACING = 1, B_BITMAP_SPACING = 2, B_FIXED_SPACING = 3 };

enum { B_UNICODE_UTF8 = 0, B_ISO_8859_1 = 1 };

// Face bits.
enum {
    B_ITALIC_FACE = 0x0001,
    B_UNDERSCORE_FACE = 0x0002,
    B_NEGATIVE_FACE = 0x0004,
    B_OUTLINED_FACE = 0x0008,
    B_STRIKEOUT_FACE = 0x0010,
    B_BOLD_FACE = 0x0020,
    B_REGULAR_FACE = 0x0040
};

// Flags.
enum { B_DISABLE_ANTIALIASING = 0x00000001, B_FORCE_ANTIALIASING = 0x00000002 };

// Family and style list flags.
enum { B_IS_FIXED = 0x0001, B_HAS_TUNED_FONT = 0x0002 };

struct font_height {
    float ascent;
    float descent;
    float leading;
};

namespace font_detail {
struct SizedFace;
struct DrawFace;
struct SystemFonts;
}  // namespace font_detail

class BFont {
public:
    // The plain system font.
    BFont();
    BFont(const BFont &font);
    BFont(const BFont *font);
    BFont &operator=(const BFont &font);
    ~BFont();

    // A null family keeps the current one; a null or unknown style takes the family's closest
    // style (its regular one when nothing is closer). An unknown family answers B_NAME_NOT_FOUND
    // and selects the plain system font's family with the closest style, so the font stays real.
    status_t SetFamilyAndStyle(const char *family, const char *style);
    void GetFamilyAndStyle(font_family *family, font_style *style) const;
    const char *FamilyName() const { return fFamily; }
    const char *StyleName() const { return fStyle; }

    void SetSize(float size);
    float Size() const { return fSize; }
    // Degrees from 45 to 135; 90 is upright, larger leans the tops to the right.
    void SetShear(float shear);
    float Shear() const { return fShear; }
    // Degrees, counter-clockwise; the baseline turns with it.
    void SetRotation(float rotation);
    float Rotation() const { return fRotation; }
    void SetSpacing(uint8 spacing) { fSpacing = spacing; }
    uint8 Spacing() const { return fSpacing; }
    void SetEncoding(uint8 encoding) { fEncoding = encoding; }
    uint8 Encoding() const { return fEncoding; }
    // Picks the family's style that has the face (bold, italic, both, regular) when there is one.
    void SetFace(uint16 face);
    uint16 Face() const { return fFace; }
    void SetFlags(uint32 flags) { fFlags = flags; }
    uint32 Flags() const { return fFlags; }

    // True when the resolved face is monospaced.
    bool IsFixed() const;

    // Advance width of UTF-8 text along the baseline, in pixels (hinted: whole pixels for
    // monospaced faces). Invalid UTF-8 bytes count one replacement character each.
    float StringWidth(const char *text) const;
    float StringWidth(const char *text, int32 length) const;
    void GetStringWidths(const char *strings[], const int32 lengths[], int32 count,
                         float widths[]) const;
    // Advance of each character, as a fraction of the size (the platform's convention).
    void GetEscapements(const char *text, int32 charCount, float escapements[]) const;
    void GetHeight(font_height *height) const;

    bool operator==(const BFont &font) const;
    bool operator!=(const BFont &font) const { return !(*this == font); }

    void PrintToStream() const;

    // For the kit's drawing code.
    const font_detail::SizedFace &Sized() const;
    const font_detail::DrawFace &Drawn() const;

private:
    friend struct font_detail::SystemFonts;
    // A font with no family yet, for building the system fonts themselves.
    enum class Blank { kBlank };
    explicit BFont(Blank);
    void Forget();
    void CopyFrom(const BFont &font);

    font_family fFamily;
    font_style fStyle;
    float fSize;
    float fShear;
    float fRotation;
    uint32 fFlags;
    uint16 fFace;
    uint8 fSpacing;
    uint8 fEncoding;
    // Resolved lazily and cached; instances live for the program's life.
    mutable std::atomic<const font_detail::SizedFace *> fSized{nullptr};
    mutable std::atomic<const font_detail::DrawFace *> fDrawn{nullptr};
};

// The installed families, sorted by name, and the styles of each (read once from fontconfig).
int32 count_font_families();
status_t get_font_family(int32 index, font_family *name, uint32 *flags = nullptr);
int32 count_font_styles(const char *family);
status_t get_font_style(const char *family, int32 index, font_style *name, uint32 *flags = nullptr);
// Rescans the installed fonts on the next call; answers whether anything changed (never, here:
// the list is fixed for the program's life).
bool update_font_families(bool checkOnly);

// fontconfig's sans-serif (regular and bold) and monospace, size 12. Set before main runs.
extern const BFont *be_plain_font;
extern const BFont *be_bold_font;
extern const BFont *be_fixed_font;
