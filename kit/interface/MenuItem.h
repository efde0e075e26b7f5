#pragma once
// BMenuItem: one entry of a menu: a label, a message sent when it is chosen, an optional keyboard
// shortcut (always with Command, which is Alt here, plus any of Shift, Option and Control), a
// check mark, an enabled state, or a submenu that it opens instead of sending anything.
//
// An item belongs to at most one menu, which owns it; an item owns its submenu and its message.
// When chosen, the item sends a copy of its message with the fields "when" (int64, microseconds),
// "source" (pointer, the item) and "index" (int32, its place in its menu) added to its target;
// without a target of its own it sends to its menu's window.
//
// Threads: items are changed by the thread that owns the window their menu is in (or holds its
// lock), like the views of that window.

#include <string>

#include "kit/interface/Invoker.h"
#include "kit/interface/Rect.h"

class BMenu;
class BMessage;

class BMenuItem : public BInvoker {
public:
    // Takes ownership of message. shortcut 0 means none; modifiers are the ones besides Command.
    BMenuItem(const char *label, BMessage *message, char shortcut = 0, uint32 modifiers = 0);
    // An entry that opens submenu (owned from now on); its label is the submenu's name.
    BMenuItem(BMenu *submenu, BMessage *message = nullptr);
    virtual ~BMenuItem();

    virtual void SetLabel(const char *label);
    const char *Label() const { return fLabel.c_str(); }
    virtual void SetEnabled(bool enabled);
    // Also false while the menu the item is in is disabled.
    bool IsEnabled() const;
    // In a menu in radio mode, marking an item unmarks the others.
    virtual void SetMarked(bool marked);
    bool IsMarked() const { return fMarked; }
    virtual void SetShortcut(char shortcut, uint32 modifiers);
    char Shortcut(uint32 *modifiers = nullptr) const;

    BMenu *Submenu() const { return fSubmenu; }
    BMenu *Menu() const { return fMenu; }
    // Where the item lies in its menu's view (valid once the menu has laid itself out).
    BRect Frame() const { return fFrame; }
    bool IsSelected() const { return fSelected; }

    // Sends the message as described above; B_BAD_VALUE without a message, or when disabled.
    status_t Invoke(BMessage *message = nullptr) override;

    // Width and height the item needs, without the shortcut column (label, mark, arrow).
    virtual void GetContentSize(float *width, float *height);
    // The shortcut as drawn beside the label: "Alt+Shift+S", "Alt+→", or "" without one.
    std::string ShortcutText() const;

protected:
    // Draws the item into its menu at Frame() (the menu's drawing state is set for it).
    virtual void Draw();
    virtual void DrawContent();

private:
    friend class BMenu;
    friend class BMenuBar;
    friend class MenuTracker;

    std::string fLabel;
    BMenu *fSubmenu = nullptr;
    BMenu *fMenu = nullptr;
    char fShortcut = 0;
    uint32 fModifiers = 0;
    bool fEnabled = true;
    bool fMarked = false;
    bool fSelected = false;
    BRect fFrame;
};

// A line between groups of items; never chosen.
class BSeparatorItem : public BMenuItem {
public:
    BSeparatorItem();
    ~BSeparatorItem() override;

    void SetEnabled(bool enabled) override;
    void GetContentSize(float *width, float *height) override;

protected:
    void Draw() override;
};
