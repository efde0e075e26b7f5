// The application's copies of the system fonts, and new system fonts sent by other programs.
// The copies themselves live with the windows, which read them (window/SystemFonts.h).

#include "app/OndleApplication.h"
#include "kit/app/Message.h"
#include "kit/interface/Font.h"
#include "messages/Messages.h"
#include "window/FFont.h"
#include "window/SystemFonts.h"

void OndleApplication::InitFonts()
{
    // The plain copy is the system's plain font; the bold and fixed copies start as the
    // default font until a program sends the system's.
    BFont plain(*be_plain_font);
    BFont standard;
    SetSystemFonts2(&plain, &standard, &standard);
}

void OndleApplication::NewFontReq(BMessage *message)
{
    if (message == nullptr)
        return;
    BFont plain = PlainFont2();
    BFont bold = BoldFont2();
    BFont fixed = FixedFont2();
    // Only the attributes a flattened font says it means are taken over; a missing field
    // leaves its copy as it was.
    bool hasPlain = FindMessageFont(message, FIELD_PLAIN_FONT, 0, &plain) == B_OK;
    bool hasBold = FindMessageFont(message, FIELD_BOLD_FONT, 0, &bold) == B_OK;
    bool hasFixed = FindMessageFont(message, FIELD_FIXED_FONT, 0, &fixed) == B_OK;
    SetSystemFonts2(hasPlain ? &plain : nullptr, hasBold ? &bold : nullptr,
                    hasFixed ? &fixed : nullptr);
    BMessage request;
    request.AddInt32(FIELD_TYPE, static_cast<int32>(MSG_SYSTEM_FONTS_CHANGED));
    Transmit(&request);
}
