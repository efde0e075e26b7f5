#pragma once
// BAlert: a modal question with up to three buttons.
//
// An alert is created with new and shown with Go(), which waits for the user's answer, deletes the
// alert and returns the index of the button chosen (0 for the first). How it is shown is up to the
// alert presenter: without a display it is the console form, which writes the title and the text to
// standard error and answers the first button at once. The display server installs a presenter that
// shows a window instead.
//
// Threads: Go() may be called from any thread and blocks that thread until the answer. The presenter
// and the record of recent alerts are shared by all threads and guarded by one mutex of this file;
// the presenter itself runs outside it.

#include <string>
#include <vector>

#include "kit/support/SupportDefs.h"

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
    button_width fWidth;
    alert_type fType;
};

// Shows an alert and answers the index of the button chosen. The default is the console form.
typedef int32 (*alert_presenter)(const BAlert &alert);
// Installs a presenter (null restores the console form); answers the one it replaces.
alert_presenter set_alert_presenter(alert_presenter presenter);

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
