// Menus without a window: items at an index, removal, marks and radio mode, labels from marked
// items, searching, shortcuts with their modifiers, the message an item sends with its fields,
// the column layout and what a menu draws.

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"

namespace {

// Exercises menus as plain objects, mostly on the test's own thread, by building them from small
// items and reading back order, links, marks, labels and frames. One helper makes an item with its
// own message, and another flattens a menu into a single string, so a whole order is compared at
// once. Two tests need more than that: one runs a looper to receive what an invoked item sends,
// and one draws a menu into a bitmap and reads the pixels. Items that a menu refuses or gives back
// belong to the test, which deletes them or adds them again.
BMenuItem *Item(const char *label, uint32 what = 'item', char shortcut = 0, uint32 mods = 0)
{
    return new BMenuItem(label, new BMessage(what), shortcut, mods);
}

// Joins the labels with commas and writes a separator as "-", giving for example "Undo,Cut,-". An
// empty menu gives an empty string.
std::string Labels(const BMenu &menu)
{
    std::string s;
    for (int32 i = 0; i < menu.CountItems(); i++) {
        if (i)
            s += ",";
        // A separator is told by its type, not its label, so an ordinary item labelled "-" would
        // look the same in the result.
        s += dynamic_cast<BSeparatorItem *>(menu.ItemAt(i)) ? "-" : menu.ItemAt(i)->Label();
    }
    return s;
}

TEST(Menu, ItemsAtAnIndexAndTheirRemoval)
{
    BMenu menu("Edit");
    EXPECT_TRUE(menu.AddItem(Item("Cut")));
    EXPECT_TRUE(menu.AddItem(Item("Paste")));
    // Inserting at 1 pushes Paste down, and Undo at 0 later pushes all of them down by one.
    EXPECT_TRUE(menu.AddItem(Item("Copy"), 1));
    EXPECT_TRUE(menu.AddSeparatorItem());
    EXPECT_TRUE(menu.AddItem(Item("Undo"), 0));
    EXPECT_EQ(Labels(menu), "Undo,Cut,Copy,Paste,-");

    // A refused item stays with the caller, so the same one can be tried twice and is deleted
    // further down.
    BMenuItem *stray = Item("Stray");
    EXPECT_FALSE(menu.AddItem(stray, 9));   // past the end
    EXPECT_FALSE(menu.AddItem(stray, -1));
    // The cast chooses the overload for items, as AddItem also takes a menu.
    EXPECT_FALSE(menu.AddItem((BMenuItem *)nullptr));
    BMenuItem *cut = menu.ItemAt(1);
    EXPECT_FALSE(menu.AddItem(cut));        // already in a menu
    EXPECT_EQ(cut->Menu(), &menu);

    // Removing by pointer clears the item's link to the menu but keeps the item alive, which the
    // second attempt and the new insertion rely on.
    EXPECT_TRUE(menu.RemoveItem(cut));
    EXPECT_EQ(cut->Menu(), nullptr);
    EXPECT_FALSE(menu.RemoveItem(cut));
    EXPECT_TRUE(menu.AddItem(cut, 3));      // it can go back elsewhere
    EXPECT_EQ(Labels(menu), "Undo,Copy,Paste,Cut,-");
    EXPECT_EQ(menu.IndexOf(cut), 3);

    // The cast makes the 0 an index instead of a null item pointer. The item that comes back is
    // the caller's to delete.
    BMenuItem *first = menu.RemoveItem((int32)0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Label(), "Undo");
    delete first;
    EXPECT_EQ(menu.RemoveItem((int32)7), nullptr);
    EXPECT_FALSE(menu.RemoveItems(2, 5));   // reaches past the end: nothing removed
    EXPECT_EQ(menu.CountItems(), 4);
    // The list is "Copy,Paste,Cut,-" here, so indexes 1 and 2 are Paste and Cut. Passing true has
    // them deleted too, so cut must not be used after this.
    EXPECT_TRUE(menu.RemoveItems(1, 2, true));
    EXPECT_EQ(Labels(menu), "Copy,-");
    delete stray;

    // An item deleted while in a menu leaves it.
    delete menu.ItemAt(0);
    EXPECT_EQ(Labels(menu), "-");
    EXPECT_EQ(menu.ItemAt(-1), nullptr);
}

TEST(Menu, SubmenusAndSearching)
{
    BMenu top("Window");
    BMenu *fonts = new BMenu("Font Name");
    fonts->AddItem(Item("DejaVu Sans", 'font'));
    fonts->AddItem(Item("DejaVu Serif", 'font'));
    EXPECT_TRUE(top.AddItem(fonts));
    top.AddItem(Item("Close Window", 'clos', 'W'));
    EXPECT_FALSE(top.AddItem(fonts));  // already hangs from a menu
    // Adding a menu wraps it in an entry that takes the menu's name as its label; the links
    // between menu, entry and parent are checked in both directions.
    BMenuItem *entry = top.ItemAt(0);
    EXPECT_EQ(entry->Submenu(), fonts);
    EXPECT_STREQ(entry->Label(), "Font Name");
    EXPECT_EQ(fonts->Supermenu(), &top);
    EXPECT_EQ(fonts->Superitem(), entry);
    EXPECT_EQ(top.SubmenuAt(0), fonts);
    EXPECT_EQ(top.IndexOf(fonts), 0);
    // The search goes down into submenus: this item is one level below top.
    EXPECT_EQ(top.FindItem("DejaVu Serif"), fonts->ItemAt(1));
    EXPECT_EQ(top.FindItem('clos'), top.ItemAt(1));
    EXPECT_EQ(top.FindItem("None"), nullptr);

    // A disabled entry disables what is under it.
    entry->SetEnabled(false);
    EXPECT_FALSE(fonts->IsEnabled());
    EXPECT_FALSE(fonts->ItemAt(0)->IsEnabled());
    entry->SetEnabled(true);
    EXPECT_TRUE(fonts->ItemAt(0)->IsEnabled());

    // Removing the submenu deletes its entry and hands the menu back.
    EXPECT_TRUE(top.RemoveItem(fonts));
    EXPECT_EQ(fonts->Supermenu(), nullptr);
    EXPECT_EQ(fonts->Superitem(), nullptr);
    EXPECT_EQ(top.CountItems(), 1);
    delete fonts;
}

TEST(Menu, MarksRadioModeAndLabelsFromMarked)
{
    BMenu top("Window");
    BMenu *back = new BMenu("Background");
    top.AddItem(back);
    for (const char *name : {"Dark", "Light", "Dull"})
        back->AddItem(Item(name, 'back'));
    back->ItemAt(0)->SetMarked(true);
    back->ItemAt(2)->SetMarked(true);
    EXPECT_EQ(back->FindMarked(), back->ItemAt(0));  // without radio mode, marks add up
    EXPECT_TRUE(back->ItemAt(2)->IsMarked());

    back->SetRadioMode(true);  // the first marked one stays
    EXPECT_FALSE(back->ItemAt(2)->IsMarked());
    // In radio mode a new mark takes the old one away, so the marked index moves from 0 to 1.
    back->ItemAt(1)->SetMarked(true);
    EXPECT_EQ(back->FindMarkedIndex(), 1);
    EXPECT_FALSE(back->ItemAt(0)->IsMarked());

    // Switching this on copies the present mark's label to the entry at once, and later marks keep
    // it up to date: first "Light", then "Dull".
    back->SetLabelFromMarked(true);
    EXPECT_STREQ(top.ItemAt(0)->Label(), "Light");
    back->ItemAt(2)->SetMarked(true);
    EXPECT_STREQ(top.ItemAt(0)->Label(), "Dull");
    // Radio mode allows at most one mark, not exactly one, so clearing it leaves none and the
    // index is -1.
    back->ItemAt(2)->SetMarked(false);
    EXPECT_EQ(back->FindMarked(), nullptr);
    EXPECT_EQ(back->FindMarkedIndex(), -1);
}

TEST(Menu, ShortcutTextsNameTheModifiers)
{
    // The command key is written as Alt and the option key as Super. A letter is shown as a
    // capital, though Shortcut() returns it as it was given, and the arrow key is shown as an
    // arrow sign in UTF-8.
    struct Case { char key; uint32 mods; const char *text; } cases[] = {
        {'S', 0, "Alt+S"},
        {'s', B_OPTION_KEY, "Alt+Super+S"},
        {'D', B_SHIFT_KEY, "Alt+Shift+D"},
        {']', B_SHIFT_KEY, "Alt+Shift+]"},
        {B_RIGHT_ARROW, B_OPTION_KEY, "Alt+Super+\xE2\x86\x92"},
        {'0', 0, "Alt+0"},
        {0, 0, ""},
    };
    for (const Case &c : cases) {
        // The item has no message; its shortcut works without one.
        BMenuItem item("x", nullptr, c.key, c.mods);
        EXPECT_EQ(item.ShortcutText(), c.text);
        uint32 mods = 0;
        EXPECT_EQ(item.Shortcut(&mods), c.key);
        // The command key is added to the given modifiers, but without a key there is no shortcut
        // and the modifiers stay 0.
        EXPECT_EQ(mods, c.key ? (c.mods | B_COMMAND_KEY) : 0u);
    }
}

TEST(MenuBar, FindsShortcutsWithExactlyTheirModifiers)
{
    BMenuBar bar(BRect(0, 0, 399, 14), "TopMenu");
    BMenu *more = new BMenu("More");
    more->AddItem(Item("Find Forward (F3)", 'fwd', 'D'));
    more->AddItem(Item("Find Backward", 'back', 'D', B_SHIFT_KEY));
    BMenu *dir = new BMenu("Direction");
    dir->AddItem(Item("Normal", 'dir', B_RIGHT_ARROW, B_OPTION_KEY));
    more->AddItem(dir);
    more->AddItem(Item("Make", 'make', 'M'));
    bar.AddItem(more);
    BMenu *edit = new BMenu("Edit");
    edit->AddItem(Item("Indent", 'ind', ']'));
    edit->AddItem(Item("Quote", 'quo', ']', B_SHIFT_KEY));
    bar.AddItem(edit);

    // Letters match in either case, but modifiers must match exactly: 'D' alone finds 'fwd' and
    // not the Shift item, and M with Control added finds nothing. A what of 0 stands for no item.
    struct Case { uint32 key, mods, what; } cases[] = {
        {'d', 0, 'fwd'}, {'D', 0, 'fwd'}, {'d', B_SHIFT_KEY, 'back'},
        {']', 0, 'ind'}, {']', B_SHIFT_KEY, 'quo'},
        {B_RIGHT_ARROW, B_OPTION_KEY, 'dir'}, {B_RIGHT_ARROW, 0, 0},
        {'m', B_CONTROL_KEY, 0}, {'q', 0, 0},
    };
    for (const Case &c : cases) {
        // The command key is added here because items carry it implicitly. The search reaches
        // submenus, as 'dir' sits two levels below the bar.
        BMenuItem *found = bar.FindShortcut(c.key, c.mods | B_COMMAND_KEY);
        EXPECT_EQ(found ? found->Command() : 0u, c.what) << "key " << c.key << " mods " << c.mods;
    }
    // Disabled items and items under a disabled menu have no shortcut.
    more->FindItem("Make")->SetEnabled(false);
    EXPECT_EQ(bar.FindShortcut('m', B_COMMAND_KEY), nullptr);
    dir->SetEnabled(false);
    EXPECT_EQ(bar.FindShortcut(B_RIGHT_ARROW, B_OPTION_KEY), nullptr);
}

// A looper that keeps the first message it gets.
class Catcher : public BLooper {
public:
    Catcher() : BLooper("catcher") {}
    void MessageReceived(BMessage *message) override
    {
        // Setting a promise twice throws, so later messages are dropped. The promise holds a copy,
        // which the test's thread can read after this handler has returned.
        if (!fDone) {
            fDone = true;
            got.set_value(*message);
        }
    }
    std::promise<BMessage> got;

private:
    bool fDone = false;
};

TEST(MenuItem, SendsACopyOfItsMessageWithTheItemsFields)
{
    Catcher *catcher = new Catcher();
    catcher->Run();
    std::future<BMessage> got = catcher->got.get_future();

    BMenu menu("Edit");
    menu.AddItem(Item("Undo", 'undo'));
    BMessage *paste = new BMessage('past');
    paste->AddInt32("Option", 3);
    BMenuItem *item = new BMenuItem("Paste", paste, 'V');
    menu.AddItem(item);
    EXPECT_EQ(item->Invoke(), B_BAD_PORT_ID);  // no target and no window
    ASSERT_EQ(menu.SetTargetForItems(catcher), B_OK);
    item->SetEnabled(false);
    // A disabled item sends nothing. This matters below, because the catcher keeps the first
    // message it gets and that has to be the one from the later, successful call.
    EXPECT_EQ(item->Invoke(), B_NOT_ALLOWED);
    item->SetEnabled(true);
    ASSERT_EQ(item->Invoke(), B_OK);

    ASSERT_EQ(got.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    BMessage sent = got.get();
    EXPECT_EQ(sent.what, (uint32)'past');
    // The starting values differ from the expected ones, so a lookup that finds nothing can't pass
    // by accident.
    int32 option = -1, index = -1;
    void *source = nullptr;
    int64 when = 0;
    EXPECT_EQ(sent.FindInt32("Option", &option), B_OK);
    EXPECT_EQ(option, 3);
    EXPECT_EQ(sent.FindInt32("index", &index), B_OK);
    // Paste was added after Undo, so its place in the menu is 1.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(sent.FindPointer("source", &source), B_OK);
    // The field holds the address of the item itself, so a receiver can tell who sent the message.
    EXPECT_EQ(source, item);
    EXPECT_EQ(sent.FindInt64("when", &when), B_OK);
    EXPECT_GT(when, 0);
    // The item's own message is unchanged.
    EXPECT_FALSE(item->Message()->HasInt32("index"));

    // The one expected message has arrived by now, so the looper can go. Quit needs the lock and
    // ends the catcher's life.
    catcher->Lock();
    catcher->Quit();
    // An entry that opens a submenu sends nothing.
    BMenu *sub = new BMenu("Sub");
    BMenuItem entry(sub);
    // This error differs from the missing target above: the entry is refused because it has a
    // submenu.
    EXPECT_EQ(entry.Invoke(), B_BAD_VALUE);
}

TEST(Menu, AColumnLaysOutItsItemsWithRoomForShortcuts)
{
    BMenu menu("Document");
    menu.AddItem(Item("New Doc"));
    menu.AddSeparatorItem();
    menu.AddItem(Item("Save Current As\xE2\x80\xA6", 'save', 'S', B_OPTION_KEY));
    float w, h;
    // No window lays this menu out, so the size is asked for before any frame is read.
    menu.GetPreferredSize(&w, &h);
    BMenuItem *a = menu.ItemAt(0), *sep = menu.ItemAt(1), *b = menu.ItemAt(2);
    // Row 0 is the border. Frames include their last row, so the next item starts at bottom + 1
    // with no gap.
    EXPECT_FLOAT_EQ(a->Frame().top, 1);
    EXPECT_FLOAT_EQ(sep->Frame().top, a->Frame().bottom + 1);
    EXPECT_FLOAT_EQ(b->Frame().top, sep->Frame().bottom + 1);
    EXPECT_LT(sep->Frame().Height(), a->Frame().Height());
    // The height is a count and bottom is a coordinate: if the last item ended at row 50, rows 0
    // to 50 would make 51, and the border brings it to 52.
    EXPECT_FLOAT_EQ(h, b->Frame().bottom + 2);  // and the border
    float label = be_plain_font->StringWidth(b->Label());
    float shortcut = be_plain_font->StringWidth(b->ShortcutText().c_str());
    EXPECT_GT(w, label + shortcut + 20);
    // The columns run from 0 to w - 1 and the last one is border, so items end at w - 2.
    EXPECT_FLOAT_EQ(a->Frame().right, w - 2);
    // ResizeTo takes sizes in the inclusive convention, where w pixels are a width of w - 1.
    menu.ResizeTo(w - 1, h - 1);  // as it is while open
    EXPECT_EQ(menu.HitItem(BPoint(10, b->Frame().top + 2)), b);
    // A separator is hit like any other item, so callers have to tell it apart themselves.
    EXPECT_EQ(menu.HitItem(BPoint(10, sep->Frame().top + 2)), sep);
    EXPECT_EQ(menu.HitItem(BPoint(10, h + 5)), nullptr);
}

TEST(Menu, DrawsMarksSelectionAndDisabledItems)
{
    BMenu *menu = new BMenu("View As");
    for (const char *name : {"Hex Dump", "Vanilla ASCII", "C++ Text"})
        menu->AddItem(Item(name));
    menu->ItemAt(2)->SetMarked(true);
    menu->ItemAt(1)->SetEnabled(false);
    float w, h;
    menu->GetPreferredSize(&w, &h);
    menu->ResizeTo(w - 1, h - 1);
    // The bitmap has exactly the menu's pixels, so positions in the menu can be used directly in
    // PixelAt.
    BBitmap bitmap(BRect(0, 0, w - 1, h - 1), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    bitmap.AddChild(menu);
    bitmap.Lock();
    // There is no window to ask for a redraw, so the whole area is drawn by hand while the bitmap
    // is locked.
    BRegion all(bitmap.Bounds());
    menu->DrawTree(all);
    // The border, the background, and a check mark in the left column of the marked item only.
    EXPECT_EQ(bitmap.PixelAt(0, 0), BMenu::kBorder);
    BRect marked = menu->ItemAt(2)->Frame(), plain = menu->ItemAt(0)->Frame();
    auto darkIn = [&](BRect r) {
        // Counts dark pixels in the item's first 16 columns, where the check mark goes. The text
        // is kept out of the count, so an unmarked item must give exactly 0.
        int dark = 0;
        for (int32 y = (int32)r.top; y <= (int32)r.bottom; y++)
            for (int32 x = (int32)r.left; x <= (int32)r.left + 15; x++)
                dark += bitmap.PixelAt(x, y).red < 100;
        return dark;
    };
    EXPECT_GT(darkIn(marked), 5);
    EXPECT_EQ(darkIn(plain), 0);
    // A disabled item's text is grey: nothing in it is as dark as the others' text.
    auto darkest = [&](BRect r) {
        // Finds the lowest red value from column 18 on, past the mark. One channel is enough to
        // tell black text from grey.
        int32 d = 255;
        for (int32 y = (int32)r.top; y <= (int32)r.bottom; y++)
            for (int32 x = (int32)r.left + 18; x <= (int32)r.right; x++)
                d = std::min<int32>(d, bitmap.PixelAt(x, y).red);
        return d;
    };
    // The gap between the limits, 60 and 100, leaves room for differences in font smoothing.
    EXPECT_LT(darkest(plain), 60);
    EXPECT_GT(darkest(menu->ItemAt(1)->Frame()), 100);
    bitmap.Unlock();
}

}  // namespace
