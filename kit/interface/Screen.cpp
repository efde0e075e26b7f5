// BScreen: the display server's main screen.

#include "kit/interface/Screen.h"

#include "kit/interface/WindowServerLink.h"
#include "kit/kernel/OS.h"

// Answers questions about the main screen by asking the display link afresh on every query, so the
// object itself holds nothing but an id. GetScreen is reached only after the id matches and the
// link is non-null. When a check or GetScreen itself fails, the caller gets an invalid answer
// instead of half-filled values.
BScreen::BScreen(screen_id id) : fId(id) {}

BScreen::BScreen(BWindow *) : fId(B_MAIN_SCREEN_ID) {}

BScreen::~BScreen() = default;

bool BScreen::IsValid() const
{
    if (fId != B_MAIN_SCREEN_ID)
        return false;
    kit_private::DisplayLink *link = kit_private::display_link();
    BRect frame;
    color_space space;
    return link != nullptr && link->GetScreen(&frame, &space);
}

status_t BScreen::SetToNext()
{
    return B_ERROR;
}

BRect BScreen::Frame() const
{
    kit_private::DisplayLink *link = kit_private::display_link();
    BRect frame;
    color_space space;
    if (fId != B_MAIN_SCREEN_ID || link == nullptr || !link->GetScreen(&frame, &space))
        return BRect();
    return frame;
}

color_space BScreen::ColorSpace() const
{
    kit_private::DisplayLink *link = kit_private::display_link();
    BRect frame;
    color_space space;
    if (fId != B_MAIN_SCREEN_ID || link == nullptr || !link->GetScreen(&frame, &space))
        return B_NO_COLOR_SPACE;
    return space;
}

status_t BScreen::WaitForRetrace()
{
    if (!IsValid())
        return B_ERROR;
    // Integer division gives 16666 microseconds, a shade under one frame.
    snooze(1000000 / 60);
    return B_OK;
}
