#pragma once
// The kit's private side of menus: the popup window an open menu lives in, and the tracker that
// a menu bar drives while menus are open.
//
// Threads: the tracker runs on the menu bar's window thread (with that window locked). A popup
// window has its own thread, which draws the menu; the tracker locks a popup (after its own
// window) whenever it changes what an open menu shows. The popup's thread never locks the bar's
// window: it forwards its pointer events to the bar as messages and never waits for them.

#include <memory>
#include <vector>

#include "kit/app/Messenger.h"
#include "kit/interface/Window.h"

class BMenu;
class BMenuBar;
class BMenuItem;
class BMessageRunner;

namespace kit_private {

// Messages the kit's menus send to a menu bar.
enum : uint32 {
    MENU_POINTER = '_MPT',   // "code" (B_MOUSE_DOWN/UP/MOVED/WHEEL_CHANGED), "x", "y" (screen),
                             // "buttons", "dy" (wheel)
    MENU_SHORTCUT = '_MSC',  // "key", "modifiers": a shortcut the window saw
    MENU_OPEN_KEY = '_MOK',  // the key that opens the bar
    MENU_SCROLL_TICK = '_MST',
};

// Holds the popup window of an open menu locked, so that its thread does not draw meanwhile.
class PopupLock {
public:
    explicit PopupLock(const BMenu *menu);
    ~PopupLock();
    PopupLock(const PopupLock &) = delete;
    PopupLock &operator=(const PopupLock &) = delete;

private:
    BWindow *fWindow;
};

}  // namespace kit_private

// A borderless popup at a fixed screen place that shows one menu and forwards the pointer to the
// menu bar that opened it.
class MenuWindow : public BWindow {
public:
    MenuWindow(BRect screenFrame, BMenuBar *bar);
    ~MenuWindow() override;

    void DispatchMessage(BMessage *message, BHandler *handler) override;
    // The screen frame it was made with (popups do not move), readable from any thread.
    BRect ScreenFrame() const { return fScreenFrame; }

private:
    BRect fScreenFrame;
    BMessenger fBar;
};

// What is open, and what the pointer and the keys do to it.
class MenuTracker {
public:
    explicit MenuTracker(BMenuBar *bar);
    ~MenuTracker();

    bool IsActive() const { return fActive; }
    int32 CountOpen() const { return (int32)fOpen.size(); }
    BMenu *OpenAt(int32 i) const { return i >= 0 && i < CountOpen() ? fOpen[i] : nullptr; }

    // Pointer events in screen coordinates.
    void PointerDown(BPoint screen);
    void PointerMoved(BPoint screen, uint32 buttons);
    void PointerUp(BPoint screen);
    void Wheel(BPoint screen, float dy);
    void ScrollTick();
    // A key while tracking; false when it was not one for the menus.
    bool Key(const char *bytes, int32 numBytes);
    // Opens title index from the keyboard.
    void OpenFromKeyboard(int32 index, bool selectFirst);
    // Closes everything without a choice.
    void Cancel();
    // A menu is going away: close it and whatever opened from it.
    void Forget(BMenu *menu);

private:
    struct Hit {
        int32 level;      // -2 nothing, -1 the bar, else an index into fOpen
        BMenuItem *item;  // may be null (a menu's empty part, the bar's empty part)
        int32 scroll;     // -1 / +1 over a scroll arrow of that menu, else 0
    };

    Hit HitTest(BPoint screen) const;
    void Begin();
    void End(BMenuItem *chosen);
    void OpenTitle(BMenuItem *title, bool selectFirst);
    void OpenSubmenu(int32 level, BMenuItem *entry, bool selectFirst);
    void Open(BMenu *menu, BPoint where, float avoid, bool isTitleMenu);
    void CloseFrom(int32 level);
    void SelectIn(int32 level, BMenuItem *item);
    void OverItem(int32 level, BMenuItem *item);
    BMenuItem *Step(BMenu *menu, BMenuItem *from, int32 direction) const;
    void StartScroll(int32 level, int32 direction);
    void StopScroll();

    BMenuBar *fBar;
    std::vector<BMenu *> fOpen;
    bool fActive = false;
    bool fEnding = false;
    bool fSticky = false;
    BMenuItem *fPressTitle = nullptr;
    BView *fOldFocus = nullptr;
    BPoint fLastPointer;
    BPoint fPressPoint;
    bool fMovedSincePress = false;
    int32 fScrollLevel = -1;
    int32 fScrollDirection = 0;
    std::unique_ptr<BMessageRunner> fScrollRunner;
};
