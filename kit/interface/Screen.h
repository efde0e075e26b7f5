#pragma once
// BScreen: the screen a window is on (this kit knows one screen: the display server's first
// display). Answers come from the display server; without a display the screen is invalid.
//
// Threads: any thread; each call asks the server afresh (the answers follow mode changes).

#include "kit/interface/GraphicsDefs.h"
#include "kit/interface/Rect.h"
#include "kit/support/SupportDefs.h"

class BWindow;

struct screen_id {
    int32 id;
    bool operator==(const screen_id &o) const { return id == o.id; }
    bool operator!=(const screen_id &o) const { return id != o.id; }
};

inline constexpr screen_id B_MAIN_SCREEN_ID = {0};

class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    // The screen the window is on (the main screen).
    explicit BScreen(BWindow *window);
    ~BScreen();

    bool IsValid() const;
    // There is no other screen: B_ERROR, and the screen stays as it is.
    status_t SetToNext();
    screen_id ID() const { return fId; }
    // The whole screen, (0, 0, width - 1, height - 1); an invalid rectangle when not valid.
    BRect Frame() const;
    // B_RGB32 for the 24- and 32-bit screens this kit draws on; B_NO_COLOR_SPACE when invalid.
    color_space ColorSpace() const;
    // Waits for the next vertical retrace (approximated by one 60 Hz frame).
    status_t WaitForRetrace();

private:
    screen_id fId;
};
