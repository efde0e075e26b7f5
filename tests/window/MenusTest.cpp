// The window's menus: the tree built from the tables, the marks and labels MenusBeginning sets,
// the live font and Doc List menus, shortcuts typed with Alt as Command, and font drops.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/BufList.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/ViewBase.h"
#include "support/WindowFixture.h"
#include "tests/support/window/WindowHarness.h"
#include "syntax/Schemes.h"
#include "window/FFont.h"
#include "window/MenIt.h"
#include "window/StatusView.h"

using namespace window_test;

namespace {

// Gives each test one document and one window showing it. Tests change state directly under a lock
// or by posted messages, then call Open to refresh the menus and read them with the window locked.
class Menus : public testing::Test {
protected:
    void SetUp() override
    {
        doc = NewDoc("text\n");
        win = NewWindow(doc);
        // Drops what the application received while the window was being made, so a later WaitFor
        // cannot pick up an old message.
        App()->inbox.TakeAll();
    }
    void TearDown() override
    {
        // The window goes first because it still shows the document.
        EndWindow(win);
        EndDoc(doc);
    }
    // Runs the menus' hook with the window locked, as opening a menu does.
    void Open()
    {
        win->Lock();
        win->MenusBeginning();
        win->Unlock();
    }
    // Collects the index of each marked item rather than the first one, so a stale mark left
    // beside the new one fails the comparison. Callers hold the window's lock.
    std::vector<int32> Marked(BMenu *menu)
    {
        std::vector<int32> marked;
        for (int32 i = 0; i < menu->CountItems(); i++)
            if (menu->ItemAt(i)->IsMarked())
                marked.push_back(i);
        return marked;
    }

    RecordingDoc *doc = nullptr;
    TestWindow *win = nullptr;
};

}  // namespace

TEST_F(Menus, TreeFromTheTables)
{
    // Held for the whole test, since the window's own thread also works on these menus.
    win->Lock();
    BMenuBar *bar = win->menuBar;
    // Stops the test when the bar is of another size, before the loop looks up five items.
    ASSERT_EQ(bar->CountItems(), 5);
    const char *titles[5] = {"Document", "Edit", "More", "Doc List", "Window"};
    BMenu *menus[5] = {win->docMenu, win->editMenu, win->moreMenu, win->docListMenu, win->winMenu};
    for (int32 i = 0; i < 5; i++) {
        EXPECT_STREQ(bar->ItemAt(i)->Label(), titles[i]);
        EXPECT_EQ(bar->SubmenuAt(i), menus[i]);
        EXPECT_EQ(menus[i]->Layout(), B_ITEMS_IN_COLUMN);
    }
    // Every submenu and its entry are kept, and the entry opens it.
    struct Sub { BMenu *menu; BMenuItem *entry; BMenu *parent; const char *title; int32 items; } subs[] = {
        {win->mimeMenu, win->mimeItem, win->docMenu, "Mime Type", 6},
        {win->dirMenu, win->dirItem, win->moreMenu, "Direction", 5},
        {win->fontNameMenu, win->fontNameItem, win->winMenu, EMPTY_SUBMENU_TITLE, 0},
        {win->fontStyleMenu, win->fontStyleItem, win->winMenu, EMPTY_SUBMENU_TITLE, 0},
        {win->fontSizeMenu, win->fontSizeItem, win->winMenu, EMPTY_SUBMENU_TITLE, 0},
        {win->backMenu, win->backItem, win->winMenu, "Background", 3},
        {win->cursorMenu, win->cursorItem, win->winMenu, "Colored Cursor", 4},
        {win->viewMenu, win->viewItem, win->winMenu, "View As", 4},
        {win->encMenu, win->encItem, win->winMenu, "Encoding", 3},
    };
    // The menus with a fixed table have their title and items from the start. The font name, style
    // and size menus begin with a placeholder title and no items, and are filled when the menus
    // are opened.
    for (const Sub &s : subs) {
        SCOPED_TRACE(s.title);
        ASSERT_NE(s.menu, nullptr);
        ASSERT_NE(s.entry, nullptr);
        EXPECT_EQ(s.entry->Submenu(), s.menu);
        EXPECT_EQ(s.entry->Menu(), s.parent);
        EXPECT_STREQ(s.entry->Label(), s.title);
        EXPECT_EQ(s.menu->CountItems(), s.items);
        // An entry that opens a submenu carries no message of its own.
        EXPECT_EQ(s.entry->Message(), nullptr);
    }
    // An item's message: its code and its "Option".
    BMenuItem *paste = win->editMenu->FindItem("Paste");
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->Message()->what, (uint32)B_PASTE);
    int32 option = -1;
    paste->Message()->FindInt32("Option", &option);
    // Paste is the fourth ordinary item of the Edit menu, counted from 0, the same number
    // MenuTablesTest expects.
    EXPECT_EQ(option, 3);
    uint32 mods = 0;
    BMenuItem *saveAs = win->docMenu->FindItem(CMD_SAVE_AS);
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(saveAs->Shortcut(&mods), 'S');
    // The table gives Option alone; Command is added when the item is built.
    EXPECT_EQ(mods, (uint32)(B_COMMAND_KEY | B_OPTION_KEY));
    // The Doc List holds the registry's documents (none here) and the two steps from the start,
    // so that their shortcuts work before any menu was opened.
    ASSERT_NE(win->nextItem, nullptr);
    EXPECT_EQ(win->nextItem->Shortcut(&mods), '=');
    EXPECT_EQ(win->prevItem->Shortcut(&mods), '-');
    // With n documents the list has n + 3 items, with Previous at n + 1 and Next at n + 2. Here n
    // is 0, so the two stand at 1 and 2.
    EXPECT_EQ(win->docListMenu->CountItems(), 3);
    EXPECT_EQ(win->docListMenu->ItemAt(1), win->prevItem);
    EXPECT_EQ(win->docListMenu->ItemAt(2), win->nextItem);
    win->Unlock();
}

TEST_F(Menus, CursorBackgroundDirectionViewEncodingMarks)
{
    BMessage red(CMD_CURSOR_COLOUR);
    red.AddInt32("Option", 1);
    win->PostMessage(&red);
    BMessage light(CMD_BACKGROUND);
    light.AddInt32("Option", 1);
    win->PostMessage(&light);
    BMessage down(CMD_DIRECTION);
    down.AddInt32("Option", 1);
    win->PostMessage(&down);
    // PostMessage just queues the three messages. They must be handled before Open reads the state
    // they set.
    ASSERT_TRUE(win->Sync());
    Open();
    win->Lock();
    // The entry's label joins the chosen item's name to a fixed ending, here "Red" from "Option"
    // 1.
    EXPECT_STREQ(win->cursorItem->Label(), "Red Cursor");
    EXPECT_EQ(Marked(win->cursorMenu), std::vector<int32>{1});
    EXPECT_STREQ(win->backItem->Label(), "Light BackGround");
    EXPECT_EQ(Marked(win->backMenu), std::vector<int32>{1});
    EXPECT_STREQ(win->dirItem->Label(), "Down Direction");
    EXPECT_EQ(Marked(win->dirMenu), std::vector<int32>{1});
    EXPECT_STREQ(win->viewItem->Label(), "View As");
    // Compared with the view's own number, so the test does not rely on which view a new document
    // gets. The encoding below is treated the same way.
    EXPECT_EQ(Marked(win->viewMenu), std::vector<int32>{win->editView->stats->view});
    EXPECT_STREQ(win->encItem->Label(), "Encoding");
    EXPECT_EQ(Marked(win->encMenu), std::vector<int32>{doc->encoding});
    win->Unlock();

    // Direction 4 ("None") marks nothing, and the entry keeps the label it had.
    BMessage none(CMD_DIRECTION);
    none.AddInt32("Option", 4);
    win->PostMessage(&none);
    ASSERT_TRUE(win->Sync());
    Open();
    win->Lock();
    EXPECT_TRUE(Marked(win->dirMenu).empty());
    EXPECT_STREQ(win->dirItem->Label(), "Down Direction");
    win->Unlock();
}

TEST_F(Menus, MimeTypeEntryLabels)
{
    // A type the menu knows takes that item's name and mark, and an empty type is the None item.
    // An unknown type is quoted in the label and marks nothing.
    struct Case { const char *mime; const char *label; std::vector<int32> marked; } cases[] = {
        {"text/x-ondle-text", "OndleText MimeType", {1}},
        {"", "No MimeType", {0}},
        {"image/png", "\u2018image/png\u2019 MimeType", {}},
        {"text/html", "HTML MimeType", {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mime);
        doc->Lock();
        // Written straight into the document under its lock. The label follows at the next Open,
        // when the window reads the type again.
        strcpy(doc->mime, c.mime);
        doc->Unlock();
        Open();
        win->Lock();
        EXPECT_STREQ(win->mimeItem->Label(), c.label);
        EXPECT_EQ(Marked(win->mimeMenu), c.marked);
        win->Unlock();
    }
    // A label is cut at 127 bytes.
    doc->Lock();
    memset(doc->mime, 'x', 200);
    // memset leaves no terminator, so it is added by hand after the 200 characters.
    doc->mime[200] = '\0';
    doc->Unlock();
    Open();
    win->Lock();
    // The opening quote takes three bytes in UTF-8, which leaves room for 124 x's: 3 + 124 = 127.
    // The closing quote and the ending are cut off.
    EXPECT_EQ(strlen(win->mimeItem->Label()), 127u);
    // Five bytes are the three of the quote and two x's.
    EXPECT_EQ(std::string(win->mimeItem->Label()).substr(0, 5), "\u2018xx");
    win->Unlock();
}

TEST_F(Menus, ToggleMarks)
{
    doc->Lock();
    // Set on the document directly, while the other three states are changed through the window's
    // commands.
    doc->shell = 1;
    doc->Unlock();
    win->PostMessage(CMD_SMOOTH_SCROLL);
    win->PostMessage(CMD_SCROLL_BAR);
    win->PostMessage(CMD_MESSAGES);
    ASSERT_TRUE(win->Sync());
    Open();
    win->Lock();
    // The mark is compared with the view's smooth value, so the check holds whatever that setting
    // was at the start.
    EXPECT_EQ(win->winMenu->FindItem(CMD_SMOOTH_SCROLL)->IsMarked(), win->editView->smooth != 0);
    EXPECT_TRUE(win->winMenu->FindItem(CMD_SCROLL_BAR)->IsMarked());
    EXPECT_FALSE(win->winMenu->FindItem(CMD_MESSAGES)->IsMarked());
    EXPECT_TRUE(win->docMenu->FindItem(CMD_SHELL_MODE)->IsMarked());
    win->Unlock();
}

TEST_F(Menus, FontSizeMenu)
{
    // A size is marked when the list has exactly that number. 3 is below the smallest entry, 4;
    // 200 is above the largest, 100; 10.5 falls between whole sizes. None of these three gets a
    // mark, yet the entry's label still shows the true size.
    struct Case { float size; const char *first, *last, *entry; const char *marked; } cases[] = {
        {12, "4", "50", "12.0 Size", "12"},
        {3, "4", "50", "3.0 Size", nullptr},
        {200, "6", "100", "200.0 Size", nullptr},
        {10.5f, "4", "50", "10.5 Size", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        win->Lock();
        // Changes the font behind the menus' back; the size list follows when Open rebuilds it.
        win->editView->font.SetSize(c.size);
        win->Unlock();
        Open();
        win->Lock();
        BMenu *menu = win->fontSizeMenu;
        int32 sizes[24];
        // FontSizeList is called for its count alone. FontSizeListTest covers the values.
        ASSERT_EQ(menu->CountItems(), FontSizeList(c.size, sizes));
        EXPECT_STREQ(menu->ItemAt(0)->Label(), c.first);
        EXPECT_STREQ(menu->ItemAt(menu->CountItems() - 1)->Label(), c.last);
        EXPECT_STREQ(win->fontSizeItem->Label(), c.entry);
        BMenuItem *marked = menu->FindMarked();
        if (c.marked == nullptr) {
            EXPECT_EQ(marked, nullptr);
        } else {
            ASSERT_NE(marked, nullptr);
            EXPECT_STREQ(marked->Label(), c.marked);
        }
        // Each item carries a size-only font.
        FFont font;
        ASSERT_EQ(FindMessageFont(menu->ItemAt(1)->Message(), "font", 0, &font), B_OK);
        EXPECT_EQ(font.Mask(), (uint32)B_FONT_SIZE);
        // The label and the font in the message must agree. At size 12 the second item reads "6"
        // and carries 6.0.
        EXPECT_EQ(font.Size(), (float)atoi(menu->ItemAt(1)->Label()));
        EXPECT_EQ(menu->ItemAt(1)->Message()->what, (uint32)MSG_FONT);
        win->Unlock();
    }
}

TEST_F(Menus, FontNameAndStyleMenus)
{
    Open();
    win->Lock();
    // The expected numbers come from the installed fonts, so the test does not depend on a
    // particular set of them.
    const int32 families = count_font_families();
    ASSERT_GT(families, 0);
    EXPECT_EQ(win->fontNameMenu->CountItems(), families);
    BMenuItem *marked = win->fontNameMenu->FindMarked();
    ASSERT_NE(marked, nullptr);
    EXPECT_STREQ(marked->Label(), win->editView->font.FamilyName());
    EXPECT_EQ(std::string(win->fontNameItem->Label()),
              std::string(win->editView->font.FamilyName()) + " Font");
    EXPECT_EQ(win->fontStyleMenu->CountItems(), count_font_styles(win->editView->font.FamilyName()));
    BMenuItem *style = win->fontStyleMenu->FindMarked();
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(style->Label(), win->editView->font.StyleName());
    EXPECT_EQ(std::string(win->fontStyleItem->Label()),
              std::string(win->editView->font.StyleName()) + " Style");
    FFont font;
    ASSERT_EQ(FindMessageFont(win->fontNameMenu->ItemAt(0)->Message(), "font", 0, &font), B_OK);
    // The mask keeps the choice of a family from changing the size or other attributes of the
    // current font.
    EXPECT_EQ(font.Mask(), (uint32)B_FONT_FAMILY_AND_STYLE);
    // Reopening reuses the items: no more of them.
    BMenuItem *first = win->fontNameMenu->ItemAt(0);
    win->Unlock();
    Open();
    win->Lock();
    EXPECT_EQ(win->fontNameMenu->CountItems(), families);
    // The same pointer as before shows that the item was reused, which the count alone would not
    // prove.
    EXPECT_EQ(win->fontNameMenu->ItemAt(0), first);
    win->Unlock();
}

TEST_F(Menus, FontDrop)
{
    win->Lock();
    BFont before = win->editView->font;
    win->Unlock();
    // An equal font changes and redraws nothing.
    BMessage same(MSG_FONT);
    // before is a BFont, so the field has mask 0xFF and asks for a full assignment. Finding the
    // fonts equal is what must prevent the redraw.
    AddMessageFont(&same, "font", &before);
    win->PostMessage(&same);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    EXPECT_TRUE(win->editView->font == before);
    EXPECT_FALSE(win->NeedsUpdate());
    win->Unlock();

    // A size-only font changes only the size, and the menus follow it.
    FFont bigger;
    bigger.SetSize(before.Size() + 8);
    // bigger also holds the default family and style. The mask keeps them from reaching the view,
    // which the family check below confirms.
    bigger.SetMask(B_FONT_SIZE);
    BMessage size(MSG_FONT);
    AddMessageFont(&size, "font", &bigger);
    win->PostMessage(&size);
    // Without "font", nothing happens.
    win->PostMessage(MSG_FONT);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    EXPECT_EQ(win->editView->font.Size(), before.Size() + 8);
    EXPECT_STREQ(win->editView->font.FamilyName(), before.FamilyName());
    char label[32];
    snprintf(label, sizeof label, "%1.1f Size", before.Size() + 8);
    // There is no Open before this check: handling the font message must itself bring the size
    // entry up to date.
    EXPECT_STREQ(win->fontSizeItem->Label(), label);
    win->Unlock();
}

TEST_F(Menus, DocListFromTheRegistry)
{
    std::vector<RecordingDoc *> docs;
    gb->Lock();
    // Twelve documents are two more than there are digit shortcuts, so both kinds of row appear.
    for (int32 i = 0; i < 12; i++) {
        // The window's own document takes slot 4, the one row expected to be marked.
        RecordingDoc *d = i == 4 ? doc : NewDoc();
        docs.push_back(d);
        gb->SetBuff(i, d);
        char name[32];
        snprintf(name, sizeof name, "doc %d", (int)i);
        gb->SetName(i, name);
    }
    // Set last and under the same lock as the slots, so no reader sees a count that covers slots
    // not yet filled.
    gb->count = 12;
    gb->Unlock();

    // The second round must give the same 15 items, which shows that opening again replaces the
    // list and does not append to it.
    for (int round = 0; round < 2; round++) {
        Open();
        win->Lock();
        BMenu *list = win->docListMenu;
        ASSERT_EQ(list->CountItems(), 15);
        for (int32 i = 0; i < 12; i++) {
            BMenuItem *item = list->ItemAt(i);
            char name[32];
            snprintf(name, sizeof name, "doc %d", (int)i);
            EXPECT_STREQ(item->Label(), name);
            // Rows 0 to 9 get the characters '0' to '9'; rows 10 and 11 have no shortcut.
            EXPECT_EQ(item->Shortcut(), i < 10 ? char('0' + i) : 0) << i;
            EXPECT_EQ(item->IsMarked(), i == 4);
            void *p = nullptr;
            ASSERT_EQ(item->Message()->FindPointer("Buff", &p), B_OK);
            EXPECT_EQ(p, docs[i]);
            EXPECT_EQ(item->Message()->what, (uint32)MSG_SHOW_DOC);
        }
        // Index 12 stands between the last document and the two steps, so these come at 13 and 14.
        EXPECT_EQ(list->ItemAt(13), win->prevItem);
        EXPECT_EQ(list->ItemAt(14), win->nextItem);
        win->Unlock();
    }

    // A shorter list keeps the items for later and shows only the documents listed.
    gb->Lock();
    gb->count = 1;
    gb->Unlock();
    Open();
    win->Lock();
    // One document plus the three fixed entries.
    EXPECT_EQ(win->docListMenu->CountItems(), 4);
    // The window still holds all twelve document items, eleven of them outside the menu.
    EXPECT_EQ(win->docItems.CountItems(), 12);
    win->Unlock();

    gb->Lock();
    // The registry must list nothing before the documents end, or a rebuild of the list could
    // reach one that is gone.
    gb->count = 0;
    gb->Unlock();
    // doc belongs to the fixture and is ended in TearDown, so it is left out here.
    for (RecordingDoc *d : docs)
        if (d != doc)
            EndDoc(d);
}

TEST_F(Menus, AltDigitChoosesADocument)
{
    RecordingDoc *other = NewDoc();
    gb->Lock();
    // Slots count from 0, so Alt+1 means the second document, other.
    gb->SetBuff(0, doc);
    gb->SetName(0, "this");
    gb->SetBuff(1, other);
    gb->SetName(1, "other");
    gb->count = 2;
    gb->Unlock();
    // The shortcut finds the item the Doc List rebuild makes; the application gets the chosen
    // document first and the window's own after it.
    test_window::key(win, "Alt+1");
    ASSERT_TRUE(win->Sync());
    auto got = App()->inbox.WaitFor(MSG_SHOW_DOC);
    ASSERT_NE(got, nullptr);
    void *first = nullptr, *second = nullptr, *owin = nullptr;
    // Both documents are under the one name "Buff", and their order tells them apart: index 0 is
    // the one to show, index 1 the one shown now.
    got->FindPointer("Buff", 0, &first);
    got->FindPointer("Buff", 1, &second);
    got->FindPointer("OWin", &owin);
    EXPECT_EQ(first, other);
    EXPECT_EQ(second, doc);
    EXPECT_EQ(owin, win);
    // Alt+= and Alt+- step through the documents.
    test_window::key(win, "Alt+=");
    ASSERT_NE(App()->inbox.WaitFor(MSG_NEXT_DOC), nullptr);
    test_window::key(win, "Alt+-");
    ASSERT_NE(App()->inbox.WaitFor(MSG_PREV_DOC), nullptr);
    gb->Lock();
    // Emptied before other ends, as the registry still points to it.
    gb->count = 0;
    gb->Unlock();
    EndDoc(other);
}

TEST_F(Menus, AltShortcutsReachTheirCommands)
{
    win->Lock();
    // Gives the two find commands a text to look for.
    win->status->SetSearch("needle");
    win->Unlock();
    // Command is Alt on this desktop and Option is Super.
    struct Case { const char *combo; uint32 what; int32 option; bool toApp; } cases[] = {
        {"Alt+S", CMD_SAVE, 6, false},
        {"Alt+Super+S", CMD_SAVE_AS, 7, false},
        {"Alt+D", CMD_FIND_FORWARD, 1, false},
        {"Alt+Shift+D", CMD_FIND_BACKWARD, 2, false},
        {"Alt+]", CMD_INDENT, 7, false},
        {"Alt+Shift+]", CMD_QUOTE, 9, false},
        {"Alt+M", CMD_MAKE, 8, true},
        {"Alt+Super+Down", CMD_DIRECTION, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.combo);
        test_window::key(win, c.combo);
        ASSERT_TRUE(win->Sync());
        // The direction command is carried out on the window's own view and reaches neither inbox,
        // so its effect is checked instead: Down is direction 1.
        if (c.what == CMD_DIRECTION) {
            win->Lock();
            EXPECT_EQ(win->editView->stats->dir, 1);
            win->Unlock();
            continue;
        }
        // WaitFor looks for this command by code. The pairs on S, D and ] differ by one modifier,
        // so a lost modifier would bring the wrong command.
        auto got = (c.toApp ? App()->inbox : doc->inbox).WaitFor(c.what);
        ASSERT_NE(got, nullptr);
        int32 option = -1;
        got->FindInt32("Option", &option);
        EXPECT_EQ(option, c.option);
    }
}
