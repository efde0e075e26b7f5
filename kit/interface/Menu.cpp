// BMenu: items, marks, layout and drawing of a column or a row of items.

#include "kit/interface/Menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"
#include "kit/interface/MenuWindow.h"

using kit_private::PopupLock;

namespace {

// Keeps a tree of entries and submenus and turns it into frames, drawing and hit tests. Adding,
// removing and enabling end in ItemsChanged, which drops the old layout, measures the items again
// and asks for a redraw; drawing, measuring and hit testing call LayoutItems first, so they work
// from current frames. Frames are stored in content coordinates, and ItemFrameInView adds the
// scroll position. Adding, removing, selecting and scrolling take a PopupLock, because an open
// menu is shown in a popup window with its own lock.
const float kMinColumnWidth = 60;
const float kShortcutGap = 28;
const float kRightMargin = 22;  // room for a submenu's arrow

}  // namespace

BMenu::BMenu(const char *name, menu_layout layout)
    : BView(BRect(0, 0, 9, 9), name, B_FOLLOW_NONE, B_WILL_DRAW), fLayout(layout)
{
    Init();
}

BMenu::BMenu(BRect frame, const char *name, uint32 resizingMode, uint32 flags, menu_layout layout,
             bool resizeToFit)
    : BView(frame, name, resizingMode, flags), fLayout(layout), fResizeToFit(resizeToFit)
{
    Init();
}

void BMenu::Init()
{
    SetViewColor(kMenuBackground);
    SetLowColor(kMenuBackground);
    SetFont(be_plain_font);
}

// The tracker must drop an open menu before its items go. At the end the entry that opened this
// menu loses its pointer, so that it does not refer to a deleted view.
BMenu::~BMenu()
{
    if (IsOpen()) {
        if (BMenuBar *bar = RootBar(); bar && bar->fTracker)
            bar->fTracker->Forget(this);
    }
    for (BMenuItem *item : fItems) {
        item->fMenu = nullptr;
        delete item;
    }
    fItems.clear();
    if (fSuperitem && fSuperitem->fSubmenu == this)
        fSuperitem->fSubmenu = nullptr;
}

// Climbs fSuper to the top and asks whether that is a menu bar. A tree not yet below a bar gives
// null, and so does a bar whose BMenuBar destructor has finished, since the cast then sees a plain
// BMenu; callers must test the result.
BMenuBar *BMenu::RootBar()
{
    BMenu *menu = this;
    while (menu->fSuper)
        menu = menu->fSuper;
    return dynamic_cast<BMenuBar *>(menu);
}

// --- items -----------------------------------------------------------------------------------

bool BMenu::AddItem(BMenuItem *item)
{
    return AddItem(item, CountItems());
}

// Links item in both directions before the later steps run, since marking, shortcuts and layout
// follow these links. On false nothing has changed and the caller still owns item.
bool BMenu::AddItem(BMenuItem *item, int32 index)
{
    // With 3 items, 0 to 3 are valid. Refusing an item that still has a menu keeps it from being
    // in two lists and deleted twice.
    if (item == nullptr || item->fMenu != nullptr || index < 0 || index > CountItems())
        return false;
    {
        PopupLock hold(this);
        fItems.insert(fItems.begin() + index, item);
        item->fMenu = this;
        if (item->fSubmenu) {
            item->fSubmenu->fSuper = this;
            item->fSubmenu->fSuperitem = item;
        }
    }
    if (item->IsMarked())
        MarkChanged(item);
    // A tree built before it hangs below a bar registers nothing here; its shortcuts follow when
    // its top entry is added to the bar's tree.
    if (BMenuBar *bar = RootBar()) {
        bar->RegisterShortcut(item);
        if (item->fSubmenu)
            bar->RegisterShortcuts(item->fSubmenu);
    }
    ItemsChanged();
    return true;
}

bool BMenu::AddItem(BMenu *submenu)
{
    return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu *submenu, int32 index)
{
    if (submenu == nullptr || submenu->fSuper != nullptr)
        return false;
    BMenuItem *item = new BMenuItem(submenu);
    if (!AddItem(item, index)) {
        // Take the submenu away before deleting the entry, which owns it; on failure the caller
        // keeps the submenu.
        item->fSubmenu = nullptr;
        submenu->fSuperitem = nullptr;
        delete item;
        return false;
    }
    return true;
}

bool BMenu::AddSeparatorItem()
{
    return AddItem(new BSeparatorItem());
}

// Unlinks item and deletes nothing. A submenu stays with its entry and loses fSuper, so RootBar no
// longer reaches the bar from it.
bool BMenu::RemoveItem(BMenuItem *item)
{
    auto it = std::find(fItems.begin(), fItems.end(), item);
    if (item == nullptr || it == fItems.end())
        return false;
    if (item->fSubmenu && item->fSubmenu->IsOpen()) {
        if (BMenuBar *bar = RootBar(); bar && bar->fTracker)
            bar->fTracker->Forget(item->fSubmenu);
    }
    {
        PopupLock hold(this);
        fItems.erase(it);
        item->fMenu = nullptr;
        item->fSelected = false;
        // The selection is recorded in the item and in the menu, so both are cleared; otherwise
        // Select could later write to a deleted item.
        if (fSelected == item)
            fSelected = nullptr;
        if (item->fSubmenu)
            item->fSubmenu->fSuper = nullptr;
    }
    ItemsChanged();
    return true;
}

BMenuItem *BMenu::RemoveItem(int32 index)
{
    BMenuItem *item = ItemAt(index);
    if (item)
        RemoveItem(item);
    return item;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
    if (index < 0 || count < 0 || index + count > CountItems())
        return false;
    for (int32 i = 0; i < count; i++) {
        // Later items move down after each removal, so the index stays the same: removing 2 from
        // index 1 of A, B, C, D takes B, then C.
        BMenuItem *item = RemoveItem(index);
        if (deleteItems)
            delete item;
    }
    return true;
}

bool BMenu::RemoveItem(BMenu *submenu)
{
    for (BMenuItem *item : fItems) {
        if (item->fSubmenu == submenu && submenu != nullptr) {
            // This invalidates the loop's iterators, so the function must return without another
            // step.
            RemoveItem(item);
            item->fSubmenu = nullptr;
            submenu->fSuperitem = nullptr;
            delete item;
            return true;
        }
    }
    return false;
}

BMenuItem *BMenu::ItemAt(int32 index) const
{
    return index >= 0 && index < CountItems() ? fItems[index] : nullptr;
}

BMenu *BMenu::SubmenuAt(int32 index) const
{
    BMenuItem *item = ItemAt(index);
    return item ? item->Submenu() : nullptr;
}

int32 BMenu::IndexOf(BMenuItem *item) const
{
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? -1 : (int32)(it - fItems.begin());
}

int32 BMenu::IndexOf(BMenu *submenu) const
{
    for (int32 i = 0; i < CountItems(); i++) {
        if (submenu != nullptr && fItems[i]->fSubmenu == submenu)
            return i;
    }
    return -1;
}

// Searches depth first: a match inside an earlier entry's submenu comes before a later item of
// this menu.
BMenuItem *BMenu::FindItem(const char *label) const
{
    if (label == nullptr)
        return nullptr;
    for (BMenuItem *item : fItems) {
        if (item->fLabel == label)
            return item;
        if (item->fSubmenu) {
            if (BMenuItem *found = item->fSubmenu->FindItem(label))
                return found;
        }
    }
    return nullptr;
}

BMenuItem *BMenu::FindItem(uint32 command) const
{
    for (BMenuItem *item : fItems) {
        // Command gives 0 without a message, so a search for 0 would otherwise match items that
        // have none.
        if (item->Message() && item->Command() == command)
            return item;
        if (item->fSubmenu) {
            if (BMenuItem *found = item->fSubmenu->FindItem(command))
                return found;
        }
    }
    return nullptr;
}

BMenuItem *BMenu::FindMarked() const
{
    for (BMenuItem *item : fItems) {
        if (item->fMarked)
            return item;
    }
    return nullptr;
}

int32 BMenu::FindMarkedIndex() const
{
    // With nothing marked, IndexOf gets null and answers -1, as AddItem lets no null into the
    // list.
    return IndexOf(FindMarked());
}

// A failing item does not stop the loop; the last failure is returned.
status_t BMenu::SetTargetForItems(BHandler *target)
{
    status_t result = B_OK;
    for (BMenuItem *item : fItems) {
        status_t status = item->SetTarget(target);
        if (status != B_OK)
            result = status;
    }
    return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
    for (BMenuItem *item : fItems)
        item->SetTarget(messenger);
    return B_OK;
}

void BMenu::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    {
        PopupLock hold(this);
        fEnabled = enabled;
    }
    ItemsChanged();
    if (fSuper)
        fSuper->ItemsChanged();
}

// Asks upwards: the menu's own flag, its entry's flag, then the supermenu in the same way. A menu
// below a disabled one is thus disabled although its own flag is true.
bool BMenu::IsEnabled() const
{
    if (!fEnabled)
        return false;
    if (fSuperitem && !fSuperitem->fEnabled)
        return false;
    return fSuper == nullptr || fSuper->IsEnabled();
}

void BMenu::SetRadioMode(bool on)
{
    fRadioMode = on;
    if (on) {
        // If several items are marked when the mode starts, the first in list order keeps its
        // mark.
        if (BMenuItem *marked = FindMarked())
            MarkChanged(marked);
    }
}

// A label can follow just one mark, so radio mode comes with it. Turning this off leaves radio
// mode on.
void BMenu::SetLabelFromMarked(bool on)
{
    fLabelFromMarked = on;
    if (on) {
        SetRadioMode(true);
        if (BMenuItem *marked = FindMarked())
            MarkChanged(marked);
    }
}

// An item was marked: radio mode unmarks the others; the entry may take its label.
void BMenu::MarkChanged(BMenuItem *item)
{
    if (fRadioMode) {
        PopupLock hold(this);
        for (BMenuItem *other : fItems) {
            if (other != item)
                other->fMarked = false;
        }
    }
    if (fLabelFromMarked && fSuperitem)
        fSuperitem->SetLabel(item->Label());
}

BMenuItem *BMenu::SelectedItem() const
{
    return fSelected;
}

void BMenu::Select(BMenuItem *item)
{
    if (item == fSelected)
        return;
    PopupLock hold(this);
    if (fSelected) {
        fSelected->fSelected = false;
        Invalidate(ItemFrameInView(fSelected));
    }
    fSelected = item;
    if (item) {
        item->fSelected = true;
        Invalidate(ItemFrameInView(item));
    }
}

// --- layout ----------------------------------------------------------------------------------

float BMenu::ItemHeight() const
{
    font_height fh;
    GetFontHeight(&fh);
    return std::ceil(fh.ascent + fh.descent) + 6;
}

void BMenu::ItemsChanged()
{
    PopupLock hold(this);
    fLayoutValid = false;
    LayoutItems();
    Invalidate();
}

void BMenu::LayoutItems()
{
    if (fLayoutValid)
        return;
    // Set before measuring, so a nested call returns at once instead of recursing.
    fLayoutValid = true;
    if (fLayout == B_ITEMS_IN_ROW) {
        float x = 0, h = std::floor(Bounds().Height());
        for (BMenuItem *item : fItems) {
            float w = 0;
            item->GetContentSize(&w, nullptr);
            // The right edge belongs to the frame, so titles 30 and 40 wide get 0 to 45 and 46 to
            // 101.
            item->fFrame = BRect(x, 0, x + w + 15, h);
            x += w + 16;
        }
        fContentHeight = h + 1;
        return;
    }
    float labels = 0, shortcuts = 0;
    for (BMenuItem *item : fItems) {
        float w = 0;
        item->GetContentSize(&w, nullptr);
        labels = std::max(labels, w);
        if (item->fShortcut && !item->fSubmenu)
            shortcuts = std::max(shortcuts, std::ceil(StringWidth(item->ShortcutText().c_str())));
    }
    fShortcutColumn = 20 + labels + kShortcutGap;
    // With labels 80 wide and no shortcuts the width is 20 + 80 + 22 + 8 = 130. With shortcuts 40
    // wide they start at 128 and the width is 128 + 40 + 12 = 180.
    float width = shortcuts > 0 ? fShortcutColumn + shortcuts + 12 : 20 + labels + kRightMargin + 8;
    width = std::max(kMinColumnWidth, width);
    width = std::ceil(width);
    // One pixel stays free on each side for the border. Two items 20 high get rows 1 to 20 and 21
    // to 40, and the content height is 42, both border rows included.
    float y = 1;
    for (BMenuItem *item : fItems) {
        float h = 0;
        item->GetContentSize(nullptr, &h);
        item->fFrame = BRect(1, y, width - 2, y + h - 1);
        y += h;
    }
    fContentHeight = y + 1;
    fPreferredWidth = width;
}

void BMenu::GetPreferredSize(float *width, float *height)
{
    LayoutItems();
    float w, h;
    if (fLayout == B_ITEMS_IN_ROW) {
        w = fItems.empty() ? 0 : fItems.back()->fFrame.right + 1;
        h = fContentHeight;
    } else {
        w = fPreferredWidth;
        // An empty column still gets the height of one item and two border rows.
        h = std::max(fContentHeight, ItemHeight() + 2);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

// --- scrolling a column taller than its window -----------------------------------------------

BRect BMenu::ItemArea() const
{
    BRect b = Bounds();
    // Height is bottom minus top, so bounds 0 to 99 hold 100 rows and content 100 high still fits
    // without arrows.
    if (fContentHeight <= b.Height() + 1 || fLayout == B_ITEMS_IN_ROW)
        return b;
    return BRect(b.left, b.top + kScrollArrowHeight, b.right, b.bottom - kScrollArrowHeight);
}

float BMenu::MaxScroll() const
{
    BRect area = ItemArea();
    if (area == Bounds())
        return 0;
    // With bounds 0 to 99 the area between the arrows is 12 to 87, which is 76 rows; content 200
    // high scrolls by up to 124.
    return std::max(0.0f, fContentHeight - (area.Height() + 1));
}

void BMenu::SetScroll(float offset)
{
    offset = std::clamp(std::floor(offset), 0.0f, MaxScroll());
    if (offset == fScroll)
        return;
    PopupLock hold(this);
    fScroll = offset;
    Invalidate();
}

void BMenu::ScrollToItem(BMenuItem *item)
{
    if (item == nullptr || MaxScroll() == 0)
        return;
    BRect area = ItemArea();
    float visible = area.Height() + 1;
    // One row is left free beyond the item. With 76 visible rows at scroll 0, an item at 81 to 100
    // needs 100 + 2 - 76 = 26, which shows rows 26 to 101.
    if (item->fFrame.top < fScroll)
        SetScroll(item->fFrame.top - 1);
    else if (item->fFrame.bottom + 1 > fScroll + visible)
        SetScroll(item->fFrame.bottom + 2 - visible);
}

BRect BMenu::ItemFrameInView(const BMenuItem *item) const
{
    BRect r = item->fFrame;
    BRect area = ItemArea();
    // A scrolling column starts below the upper arrow: content row 1 at scroll 0 lands on view row
    // 13.
    if (area != Bounds())
        r.OffsetBy(0, area.top - fScroll);
    return r;
}

BMenuItem *BMenu::HitItem(BPoint point)
{
    LayoutItems();
    BRect area = ItemArea();
    // A partly scrolled item's frame can reach under an arrow, so points there are ruled out
    // first.
    if (!area.Contains(point))
        return nullptr;
    for (BMenuItem *item : fItems) {
        if (ItemFrameInView(item).Contains(point))
            return item;
    }
    return nullptr;
}

// --- drawing ---------------------------------------------------------------------------------

void BMenu::Draw(BRect update)
{
    LayoutItems();
    BRect b = Bounds();
    SetHighColor(kMenuBackground);
    FillRect(b);
    BRect area = ItemArea();
    bool scrolls = area != b;
    // The clip keeps an item scrolled half out from painting over the arrows. It must be lifted
    // before the arrows and the border are drawn, since they lie outside it.
    if (scrolls) {
        BRegion clip(area);
        ConstrainClippingRegion(&clip);
    }
    for (BMenuItem *item : fItems) {
        BRect r = ItemFrameInView(item);
        if (r.bottom < area.top || r.top > area.bottom || !r.Intersects(update))
            continue;
        item->Draw();
    }
    if (scrolls) {
        ConstrainClippingRegion(nullptr);
        // Arrows at both ends: dark when there is more to see that way.
        for (int end = 0; end < 2; end++) {
            bool more = end == 0 ? CanScrollUp() : CanScrollDown();
            float cy = end == 0 ? b.top + kScrollArrowHeight / 2 : b.bottom - kScrollArrowHeight / 2;
            float cx = std::floor((b.left + b.right) / 2);
            SetHighColor(more ? make_color(64, 64, 64) : make_color(190, 190, 190));
            // Four lines of growing width make a triangle, built from its tip: downwards for the
            // upper arrow, upwards for the lower one.
            for (float i = 0; i < 4; i++) {
                float y = end == 0 ? std::floor(cy) - 2 + i : std::floor(cy) + 2 - i;
                StrokeLine(BPoint(cx - i, y), BPoint(cx + i, y));
            }
        }
    }
    if (fLayout != B_ITEMS_IN_ROW) {
        SetHighColor(kBorder);
        StrokeRect(b);
    }
}
