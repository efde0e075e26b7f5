// BAlert and its console form.

#include "kit/interface/Alert.h"

#include <cstdio>
#include <deque>
#include <mutex>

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
    alert_presenter presenter = ConsoleAlert;
    std::deque<alert_record> recent;
};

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

alert_presenter set_alert_presenter(alert_presenter presenter)
{
    AlertState &state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    alert_presenter old = state.presenter;
    state.presenter = presenter != nullptr ? presenter : ConsoleAlert;
    return old;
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
