// BWindow: keyboard shortcuts, pulses, and the link to the display server.

#include <algorithm>
#include <atomic>
#include <cctype>

#include "kit/app/AppDefs.h"
#include "kit/interface/Window.h"
#include "kit/interface/WindowServerLink.h"

// --- shortcuts ---------------------------------------------------------------------------------------

namespace {

// The modifiers that tell one shortcut from another. Command is left out because HandleShortcut
// demands it separately, so adding a shortcut with or without B_COMMAND_KEY stores the same entry.
const uint32 kShortcutModifiers = B_SHIFT_KEY | B_CONTROL_KEY | B_OPTION_KEY;

// Folds ASCII letters only: 'Q' (81) becomes 'q' (113). Keys from 128 up pass unchanged, since
// tolower is defined only for unsigned char values and EOF.
uint32 fold_key(uint32 key)
{
    return key < 128 ? (uint32)tolower((int)key) : key;
}

}  // namespace

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage *message)
{
    AddShortcut(key, modifiers, message, nullptr);
}

// Takes ownership of message. A null message returns before the removal, so an existing shortcut
// stays.
void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage *message, BHandler *target)
{
    if (message == nullptr)
        return;
    // Keeps at most one entry per folded key and modifiers, so the first match in HandleShortcut
    // is the only one.
    RemoveShortcut(key, modifiers);
    fShortcuts.push_back(Shortcut{fold_key(key), modifiers & kShortcutModifiers,
                                  std::unique_ptr<BMessage>(message), target});
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
    key = fold_key(key);
    modifiers &= kShortcutModifiers;
    fShortcuts.erase(std::remove_if(fShortcuts.begin(), fShortcuts.end(),
                                    [&](const Shortcut &s) {
                                        return s.key == key && s.modifiers == modifiers;
                                    }),
                     fShortcuts.end());
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) const
{
    key = fold_key(key);
    modifiers &= kShortcutModifiers;
    return std::any_of(fShortcuts.begin(), fShortcuts.end(), [&](const Shortcut &s) {
        return s.key == key && s.modifiers == modifiers;
    });
}

// Returns true once a shortcut matches. Command+Shift+S gives key 's' and wanted B_SHIFT_KEY; a
// missing "raw_char" leaves raw at 0 and matches nothing.
bool BWindow::HandleShortcut(BMessage *message)
{
    int32 mods = 0, raw = 0;
    message->FindInt32("modifiers", &mods);
    message->FindInt32("raw_char", &raw);
    if (!(mods & B_COMMAND_KEY) || raw <= 0)
        return false;
    uint32 key = fold_key((uint32)raw);
    uint32 wanted = (uint32)mods & kShortcutModifiers;
    for (Shortcut &shortcut : fShortcuts) {
        if (shortcut.key != key || shortcut.modifiers != wanted)
            continue;
        // The stored message serves every later key press, so "when" goes into a copy.
        BMessage copy(*shortcut.message);
        copy.AddInt64("when", system_time());
        BHandler *target = shortcut.target;
        // A target in another looper is reached through a messenger. A target without a looper
        // gets nothing, yet the key still counts as handled.
        BLooper *looper = target != nullptr ? target->Looper() : this;
        if (looper == this)
            PostMessage(&copy, target != nullptr ? target : this);
        else if (looper != nullptr)
            BMessenger(target).SendMessage(&copy, nullptr, 0);
        return true;
    }
    return false;
}

// --- pulses ------------------------------------------------------------------------------------------

void BWindow::SetPulseRate(bigtime_t rate)
{
    if (rate < 0)
        rate = 0;
    fPulseRate = rate;
    // Drops the old runner first, so a rate of 0 ends the pulses.
    fPulseRunner.reset();
    if (rate > 0) {
        BMessage pulse(B_PULSE);
        fPulseRunner = std::make_unique<BMessageRunner>(BMessenger(this, this), pulse, rate);
    }
}

// A hidden view ends the walk for its whole subtree; a parent pulses before its children.
void BWindow::PulseViews(BView *view)
{
    if (view->IsHidden())
        return;
    if (view->Flags() & B_PULSE_NEEDED)
        view->Pulse();
    for (int32 i = 0; i < view->CountChildren(); i++)
        PulseViews(view->ChildAt(i));
}

// --- display link ------------------------------------------------------------------------------------

namespace {
// Constant-initialised, so a link registered during another file's static initialisation is not
// overwritten later.
std::atomic<kit_private::DisplayLink *> sDisplayLink{nullptr};
}

void kit_private::set_display_link(DisplayLink *link)
{
    sDisplayLink.store(link);
}

kit_private::DisplayLink *kit_private::display_link()
{
    return sDisplayLink.load();
}
