// The application's copies of the system fonts.

#include "window/SystemFonts.h"

#include <mutex>

namespace {

struct Copies {
    std::mutex lock;
    BFont plain{*be_plain_font};
    BFont bold{*be_bold_font};
    BFont fixed{*be_fixed_font};
};

// Made on first use, after the kit has set its system fonts; never freed.
Copies &Fonts()
{
    static Copies *copies = new Copies;
    return *copies;
}

}  // namespace

BFont PlainFont2()
{
    Copies &c = Fonts();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.plain;
}

BFont BoldFont2()
{
    Copies &c = Fonts();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.bold;
}

BFont FixedFont2()
{
    Copies &c = Fonts();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.fixed;
}

void SetSystemFonts2(const BFont *plain, const BFont *bold, const BFont *fixed)
{
    Copies &c = Fonts();
    std::lock_guard<std::mutex> hold(c.lock);
    if (plain != nullptr)
        c.plain = *plain;
    if (bold != nullptr)
        c.bold = *bold;
    if (fixed != nullptr)
        c.fixed = *fixed;
}
