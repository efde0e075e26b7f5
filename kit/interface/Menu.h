#pragma once
// BMenu: a list of items (BMenuItem), laid out in a column (menus that open as popups) or in a
// row (the menu bar), with submenus, check marks, radio mode and enabled states.
//
// A menu owns its items and, through them, its submenus. A menu that is not open is a detached
// view; while it is open it is the only view of a popup window (MenuWindow) placed next to its
// entry, never off the screen; a column taller than the screen scrolls (arrows at its ends, the
// wheel, and the keyboard selection keep the selected item in sight). The menu bar of the window
// tracks what is open: see MenuBar.h.
//
// Items may be added, removed, relabelled, marked or disabled at any time, also while the menu
// is open (the window's MenusBeginning rebuilds live menus just before one opens): the menu lays
// itself out again before it is next drawn or measured.
//
// Threads: a menu and its items belong to the window of their menu bar; they are changed by that
// window's thread or a thread holding its lock. An open menu's popup window is drawn by the owning
// window's thread, which locks the popup after its own lock (never the reverse).

#include <memory>
#include <vector>

#include "kit/app/Messenger.h"
#include "kit/interface/View.h"

class BMenuItem;
class BMenuBar;
class MenuWindow;

enum menu_layout { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

class BMenu : public BView {
public:
    explicit BMenu(const char *name, menu_layout layout = B_ITEMS_IN_COLUMN);
    virtual ~BMenu();

    // --- items ---
    // At the end, or before index (index CountItems() appends). False when item is null, already
    // in a menu, or index is out of range.
    bool AddItem(BMenuItem *item);
    bool AddItem(BMenuItem *item, int32 index);
    // An entry that opens submenu (the entry owns it).
    bool AddItem(BMenu *submenu);
    bool AddItem(BMenu *submenu, int32 index);
    bool AddSeparatorItem();
    // Takes item out of the menu; the caller owns it again.
    bool RemoveItem(BMenuItem *item);
    BMenuItem *RemoveItem(int32 index);
    // Takes count items out from index; deletes them when deleteItems, else the caller owns them.
    bool RemoveItems(int32 index, int32 count, bool deleteItems = false);
    // Removes and deletes the entry that opens submenu; the submenu goes back to the caller.
    bool RemoveItem(BMenu *submenu);

    int32 CountItems() const { return (int32)fItems.size(); }
    BMenuItem *ItemAt(int32 index) const;
    BMenu *SubmenuAt(int32 index) const;
    int32 IndexOf(BMenuItem *item) const;
    int32 IndexOf(BMenu *submenu) const;
    // Searches this menu and its submenus.
    BMenuItem *FindItem(const char *label) const;
    BMenuItem *FindItem(uint32 command) const;
    BMenuItem *FindMarked() const;
    int32 FindMarkedIndex() const;

    // Sets the target of every item of this menu (not of submenus).
    virtual status_t SetTargetForItems(BHandler *target);
    virtual status_t SetTargetForItems(BMessenger messenger);

    virtual void SetEnabled(bool enabled);
    // Also false when the menu's entry is disabled.
    bool IsEnabled() const;
    // At most one item marked: marking one unmarks the others.
    virtual void SetRadioMode(bool on);
    bool IsRadioMode() const { return fRadioMode; }
    // The entry that opens the menu takes the label of the marked item.
    virtual void SetLabelFromMarked(bool on);
    bool IsLabelFromMarked() const { return fLabelFromMarked; }

    BMenu *Supermenu() const { return fSuper; }
    BMenuItem *Superitem() const { return fSuperitem; }
    menu_layout Layout() const { return fLayout; }

    // --- open state (the menu bar's tracking drives these) ---
    bool IsOpen() const { return fWindow != nullptr; }
    // The popup window showing the menu, or null when closed.
    MenuWindow *PopupWindow() const { return fWindow; }
    // The item highlighted, or null.
    BMenuItem *SelectedItem() const;
    // Scroll position of a column taller than its window, in pixels.
    float ScrollOffset() const { return fScroll; }

    // Size the menu wants: a column of all items, or a row of titles.
    void GetPreferredSize(float *width, float *height);
    // The item under point (view coordinates, scroll taken into account), or null.
    BMenuItem *HitItem(BPoint point);

    void Draw(BRect updateRect) override;

    // Look shared by all menus.
    static constexpr rgb_color kMenuBackground = {232, 232, 232, 255};
    static constexpr rgb_color kSelectedBackground = {64, 104, 184, 255};
    static constexpr rgb_color kBorder = {152, 152, 152, 255};
    static constexpr float kScrollArrowHeight = 12;

protected:
    // For BMenuBar.
    BMenu(BRect frame, const char *name, uint32 resizingMode, uint32 flags, menu_layout layout,
          bool resizeToFit);

    // Called whenever the items changed; lays out again and redraws when shown.
    void ItemsChanged();
    void LayoutItems();
    bool ResizesToFit() const { return fResizeToFit; }

private:
    friend class BMenuItem;
    friend class BSeparatorItem;
    friend class BMenuBar;
    friend class MenuTracker;
    friend class MenuWindow;

    void Init();
    // The menu bar at the root of this menu's tree, or null.
    BMenuBar *RootBar();
    BRect ItemFrameInView(const BMenuItem *item) const;
    float ItemHeight() const;
    void Select(BMenuItem *item);
    void MarkChanged(BMenuItem *item);
    void SetScroll(float offset);
    float MaxScroll() const;
    void ScrollToItem(BMenuItem *item);
    bool CanScrollUp() const { return fScroll > 0; }
    bool CanScrollDown() const { return fScroll < MaxScroll(); }
    // Visible part of the column when it scrolls (excluding the arrows).
    BRect ItemArea() const;

    std::vector<BMenuItem *> fItems;
    menu_layout fLayout;
    bool fResizeToFit = true;
    bool fEnabled = true;
    bool fRadioMode = false;
    bool fLabelFromMarked = false;
    bool fLayoutValid = false;
    BMenu *fSuper = nullptr;
    BMenuItem *fSuperitem = nullptr;
    MenuWindow *fWindow = nullptr;
    BMenuItem *fSelected = nullptr;
    float fScroll = 0;
    float fContentHeight = 0;
    float fShortcutColumn = 0;  // x where shortcuts start in a column
    float fPreferredWidth = 0;
};
