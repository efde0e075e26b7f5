#pragma once
// BAlert: a modal question with up to three buttons.
//
// An alert is created with new and shown with Go(), which waits for the user's answer, deletes the
// alert and returns the index of the button chosen (0 for the first). How it is shown is up to the
// alert presenter. When the program has a display (a window server connection, real or headless),
// the default presenter shows the alert as a modal window of its own (AlertWindow), centred on the
// window of the calling thread or on the screen: Enter chooses the default button (the last one),
// Escape the cancel button (one labelled "Cancel", else the only one, or as set with SetShortcut),
// Alt with a button's first letter (or its shortcut) that button. Without a display it is the
// console form, which writes the title and the text to standard error and answers the first
// button at once. Tests may install a presenter of their own.
//
// Threads: Go() may be called from any thread and blocks that thread until the answer; the
// alert's window runs its own loop meanwhile, and every other window goes on drawing (when Go()
// is called from a window's thread, that window keeps handling its updates while it waits).
// Go(BInvoker*) returns at once and sends the invoker's message with "which" (int32) when
// answered. The presenter and the record of recent alerts are shared by all threads and guarded
// by one mutex of this file; the presenter itself runs outside it.

#include <string>
#include <vector>

#include "kit/support/SupportDefs.h"

class BInvoker;

enum alert_type {
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT,
    B_IDEA_ALERT,
    B_WARNING_ALERT,
    B_STOP_ALERT,
};

enum button_width {
    B_WIDTH_AS_USUAL,
    B_WIDTH_FROM_WIDEST,
    B_WIDTH_FROM_LABEL,
};

class BAlert {
public:
    BAlert(const char *title, const char *text, const char *button0, const char *button1 = nullptr,
           const char *button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);
    ~BAlert();

    BAlert(const BAlert &) = delete;
    BAlert &operator=(const BAlert &) = delete;

    // Shows the alert, waits for the answer, deletes the alert and returns the index of the
    // button chosen.
    int32 Go();
    // Shows the alert and returns at once (B_OK); the answer goes to invoker (owned from now on,
    // may be null) as its message with "which" added. The alert deletes itself when answered.
    status_t Go(BInvoker *invoker);

    // Key that chooses button index (besides Alt with its first letter); B_ESCAPE makes it the
    // cancel button, B_ENTER the default one.
    void SetShortcut(int32 index, char key);
    char Shortcut(int32 index) const;
    // The button Enter chooses and the one Escape chooses (-1: none).
    int32 DefaultButton() const;
    int32 CancelButton() const;

    const char *Title() const { return fTitle.c_str(); }
    const char *Text() const { return fText.c_str(); }
    int32 CountButtons() const { return static_cast<int32>(fButtons.size()); }
    // The label of button i, or null.
    const char *ButtonLabel(int32 i) const;
    alert_type Type() const { return fType; }
    button_width ButtonWidth() const { return fWidth; }

private:
    std::string fTitle;
    std::string fText;
    std::vector<std::string> fButtons;
    std::vector<char> fShortcuts;
    button_width fWidth;
    alert_type fType;
};

// Shows an alert and answers the index of the button chosen. The default is the console form.
typedef int32 (*alert_presenter)(const BAlert &alert);
// Installs a presenter (null restores the default: a window with a display, the console form
// without); answers the one it replaces (null when it was the default).
alert_presenter set_alert_presenter(alert_presenter presenter);
// The console form, for tests and tools that want it explicitly.
int32 console_alert_presenter(const BAlert &alert);
// The window form: shows a modal AlertWindow and waits for its answer. Needs a display.
int32 window_alert_presenter(const BAlert &alert);

// Test hook: what the last alerts shown said, oldest first (at most the last 32).
struct alert_record {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    alert_type type;
    int32 answer;
};
std::vector<alert_record> recent_alerts();
void clear_recent_alerts();
