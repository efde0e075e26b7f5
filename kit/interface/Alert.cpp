// BAlert, its console form, the choice of presenter and the asynchronous form.

#include "kit/interface/Alert.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "kit/app/Message.h"
#include "kit/interface/AlertWindow.h"
#include "kit/interface/Invoker.h"
#include "kit/interface/Window.h"
#include "kit/interface/WindowServerLink.h"
#include "kit/kernel/OS.h"

namespace {

const size_t kKeptAlerts = 32;

int32 ConsoleAlert(const BAlert &alert)
{
    fprintf(stderr, "%s\n%s\n", alert.Title(), alert.Text());
    fflush(stderr);
    return 0;
}

struct AlertState {
    std::mutex lock;
    alert_presenter presenter = nullptr;  // null: the default
    std::deque<alert_record> recent;
};

// The default: a window when the program has a display to show one on. Headless test runs (the
// dummy video driver) keep the console form unless a test asks for windows, so that nothing
// waits there for a user who is not present.
alert_presenter DefaultPresenter()
{
    kit_private::DisplayLink *link = kit_private::display_link();
    if (link == nullptr)
        return ConsoleAlert;
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && strcmp(driver, "dummy") == 0)
        return ConsoleAlert;
    BRect frame;
    color_space space;
    if (!link->GetScreen(&frame, &space))
        return ConsoleAlert;
    return window_alert_presenter;
}

AlertState &State()
{
    static AlertState state;
    return state;
}

}  // namespace

BAlert::BAlert(const char *title, const char *text, const char *button0, const char *button1,
               const char *button2, button_width width, alert_type type)
    : fTitle(title != nullptr ? title : ""),
      fText(text != nullptr ? text : ""),
      fWidth(width),
      fType(type)
{
    for (const char *label : {button0, button1, button2}) {
        if (label == nullptr)
            break;
        fButtons.emplace_back(label);
    }
    fShortcuts.assign(fButtons.size(), 0);
}

void BAlert::SetShortcut(int32 index, char key)
{
    if (index >= 0 && index < CountButtons())
        fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
    return index >= 0 && index < CountButtons() ? fShortcuts[index] : 0;
}

int32 BAlert::DefaultButton() const
{
    for (int32 i = 0; i < CountButtons(); i++) {
        if (fShortcuts[i] == B_ENTER)
            return i;
    }
    return CountButtons() - 1;
}

int32 BAlert::CancelButton() const
{
    for (int32 i = 0; i < CountButtons(); i++) {
        if (fShortcuts[i] == B_ESCAPE)
            return i;
    }
    for (int32 i = 0; i < CountButtons(); i++) {
        if (strcasecmp(fButtons[i].c_str(), "Cancel") == 0)
            return i;
    }
    return CountButtons() == 1 ? 0 : -1;
}

BAlert::~BAlert() = default;

const char *BAlert::ButtonLabel(int32 i) const
{
    if (i < 0 || i >= CountButtons())
        return nullptr;
    return fButtons[i].c_str();
}

int32 BAlert::Go()
{
    AlertState &state = State();
    alert_presenter presenter;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        presenter = state.presenter;
    }
    if (presenter == nullptr)
        presenter = DefaultPresenter();
    int32 answer = presenter(*this);
    if (answer < 0 || answer >= CountButtons())
        answer = 0;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.recent.push_back(alert_record{fTitle, fText, fButtons, fType, answer});
        while (state.recent.size() > kKeptAlerts)
            state.recent.pop_front();
    }
    delete this;
    return answer;
}

status_t BAlert::Go(BInvoker *invoker)
{
    // The answer is waited for on a thread of its own; this returns at once.
    std::thread([this, invoker] {
        std::unique_ptr<BInvoker> owned(invoker);
        int32 answer = Go();  // deletes the alert
        if (owned && owned->Message()) {
            BMessage message(*owned->Message());
            message.AddInt32("which", answer);
            owned->Invoke(&message);
        }
    }).detach();
    return B_OK;
}

alert_presenter set_alert_presenter(alert_presenter presenter)
{
    AlertState &state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    alert_presenter old = state.presenter;
    state.presenter = presenter;
    return old;
}

int32 console_alert_presenter(const BAlert &alert)
{
    return ConsoleAlert(alert);
}

int32 window_alert_presenter(const BAlert &alert)
{
    auto answer = std::make_shared<kit_private::AlertAnswer>();
    // When the caller is a window's thread, that window is the parent and keeps drawing its
    // updates while this waits (it is locked by its own handling meanwhile).
    BWindow *parent = dynamic_cast<BWindow *>(BLooper::LooperForThread(find_thread(nullptr)));
    kit_private::AlertWindow *window = new kit_private::AlertWindow(alert, parent, answer);
    window->Show();
    while (!answer->WaitFor(parent ? 20000 : 1000000)) {
        if (parent != nullptr)
            parent->UpdateIfNeeded();
    }
    return answer->value;
}

std::vector<alert_record> recent_alerts()
{
    AlertState &state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return std::vector<alert_record>(state.recent.begin(), state.recent.end());
}

void clear_recent_alerts()
{
    AlertState &state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.recent.clear();
}
