// StatusView: the status bar and its ring of entry fields.

#include "window/StatusView.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "kit/interface/Window.h"
#include "messages/Messages.h"

// Lays out two rows of fields, shows the cursor position in them and moves the keyboard focus
// among them. The constructor computes the frames, makes the fields and then attaches them. SetPos
// compares against shownX and shownY, which start at -1 so that the constructor's closing call
// fills both fields. What the user enters leaves as messages posted by the fields, not through
// this class.
void StatusDate(char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    time_t now = time(nullptr);
    char text[32];  // ctime_r's form is 26 bytes with its line feed and NUL
    if (ctime_r(&now, text) == nullptr)
        text[0] = '\0';
    size_t n = strcspn(text, "\n");
    text[n] = '\0';
    snprintf(out, size, "%s", text);
}

StatusView::StatusView(BRect frame, const char *name)
    : BView(frame, name, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
            B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE),
      shownX(-1), shownY(-1)
{
    SetViewColor(STATUS_BAR_GREY);
    // Half the height is one row: for a frame 583 wide and 40 high, a is 20, search runs from 83
    // to 332, replace from 334 to 583, and the message row from 21 to 40.
    const float a = (frame.bottom - frame.top) / 2;
    const float w = frame.right - frame.left;
    xFrame = BRect(0, 0, 30, a);
    yFrame = BRect(32, 0, 81, a);
    searchFrame = BRect(83, 0, (w + 83) / 2 - 1, a);
    replaceFrame = BRect((w + 83) / 2 + 1, 0, w, a);
    messageFrame = BRect(0, a + 1, w, 2 * a);

    xPos = new STextView(xFrame, "XPos", B_FOLLOW_LEFT | B_FOLLOW_TOP, MSG_COLUMN_ENTERED);
    yPos = new STextView(yFrame, "YPos", B_FOLLOW_LEFT | B_FOLLOW_TOP, MSG_LINE_ENTERED);
    search = new STextView(searchFrame, "Search", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                           CMD_FIND_FORWARD);
    replace = new STextView(replaceFrame, "Replace", B_FOLLOW_RIGHT | B_FOLLOW_TOP, CMD_REPLACE);
    message = new STextView(messageFrame, "Message", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, 0);

    char date[64];
    StatusDate(date, sizeof date);
    message->SetText(date);

    AddChild(xPos);
    AddChild(yPos);
    AddChild(search);
    AddChild(replace);
    AddChild(message);
    SetPos(0, 0);
}

// An attached message field is left to BView, which deletes its children; deleting it here as well
// would free it twice.
StatusView::~StatusView()
{
    // The message field may be detached by the window; it is still ours.
    if (message != nullptr && message->Parent() == nullptr)
        delete message;
}

void StatusView::Draw(BRect)
{
    SetHighColor(STATUS_BAR_GREY);
    FillRect(Bounds());
}

void StatusView::SetPos(int32 x, int32 y)
{
    char text[16];
    // An unchanged value is skipped, so a number being typed survives repeated calls for the same
    // position.
    if (x != shownX) {
        snprintf(text, sizeof text, "%d", (int)x);
        xPos->SetText(text);
        shownX = x;
    }
    if (y != shownY) {
        snprintf(text, sizeof text, "%d", (int)(y + 1));
        yPos->SetText(text);
        shownY = y;
    }
}

void StatusView::SetSearch(const char *text)
{
    if (text != nullptr)
        search->SetText(text);
}

void StatusView::SetReplace(const char *text)
{
    if (text != nullptr)
        replace->SetText(text);
}

void StatusView::ShowMsg(const char *text)
{
    if (text != nullptr)
        message->SetText(text);
}

void StatusView::MyNav(STextView *from, int32 direction)
{
    BWindow *window = Window();
    if (from == nullptr) {
        BView *home = window != nullptr ? window->FindView(EDIT_VIEW_NAME) : nullptr;
        if (home != nullptr)
            home->MakeFocus(true);
        else if (window != nullptr && window->CurrentFocus() != nullptr)
            window->CurrentFocus()->MakeFocus(false);
        return;
    }
    STextView *ring[4] = {xPos, yPos, search, replace};
    // Stays 0 for a field outside the ring, so a step forward from there lands on yPos.
    int32 at = 0;
    for (int32 i = 0; i < 4; i++)
        if (ring[i] == from)
            at = i;
    // Adding 3 is a step back without a negative remainder: from xPos, (0 + 3) % 4 gives replace.
    at = (at + (direction > 0 ? 1 : 3)) % 4;
    ring[at]->MakeFocus(true);
    ring[at]->SelectAll();
}
