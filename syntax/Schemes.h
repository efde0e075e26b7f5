#pragma once
// Colour schemes: the tables from which the text renderer takes the background, the selection background
// and the colour of every token class (syntax/Tokens.h).
//
// Design note. The three schemes (Dark, Light, Dull) are built by the first call of MakeSchemes as the
// initialisation of a function-local static, so windows built at the same time on several threads build
// them exactly once; afterwards they never change and every drawing thread reads them without a lock. A
// caller must call MakeSchemes before it reads schemetab. The schemes are never freed; views hold plain
// pointers to them.

#include "kit/interface/GraphicsDefs.h"
#include "kit/support/SupportDefs.h"

// Entries of a scheme: the token classes 0 to 14, the two backgrounds, three spare colours.
constexpr int32 PAL_BACKGROUND = 30;
constexpr int32 PAL_SELECTION = 31;
constexpr int32 PAL_COUNT = 35;

// Scheme indices, in the order of the Background menu.
constexpr int32 SCHEME_DARK = 0;
constexpr int32 SCHEME_LIGHT = 1;
constexpr int32 SCHEME_DULL = 2;
constexpr int32 SCHEME_COUNT = 3;

// The three schemes of PAL_COUNT colours each; null until the first MakeSchemes.
extern rgb_color *schemetab[SCHEME_COUNT];

// The colour of the low 8 bits of r, g and b, opaque.
rgb_color col(int32 r, int32 g, int32 b);

// The colour of a "#RRGGBB" text (digits of either case; the first character is not examined, characters
// after the seventh are ignored, a character that is no hexadecimal digit counts as 0). Black when text is
// null or shorter than seven characters.
rgb_color col(const char *text);

// hi's digit value times 16 plus lo's; a character that is no hexadecimal digit has the value 0.
int32 vvv(char hi, char lo);

// A colour whose channels are the low 8 bits of three calls of rand. The generator is never seeded here.
rgb_color rcol();

// Builds the three schemes on the first call; later calls return at once. Callable from any thread.
void MakeSchemes();

// The scheme of a Background option: the option clamped to 0 to 2 picks the entry of schemetab. Makes the
// schemes first when needed.
rgb_color *PickScheme(int32 option);

// Sets entries 0 to 29 of scheme to text colours that are readable on its background entry
// (PAL_BACKGROUND): the Light or Dark scheme's token colours, whichever suits that background, darkened or
// lightened until each has a contrast ratio of at least 4.5:1 with it. The Dull scheme's text colours are
// made this way for its random background.
void FitTextColors(rgb_color *scheme);
