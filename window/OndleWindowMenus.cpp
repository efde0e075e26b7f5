// The window's menus: building them from the tables, and marking and relabelling them before
// one opens.

#include "window/OndleWindow.h"

#include <cstdio>
#include <cstring>

#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/ViewBase.h"
#include "syntax/Schemes.h"
#include "window/MenIt.h"
#include "window/StatusView.h"

// Hands out the addresses of the members that Fumble fills in for a submenu kind. A kind without
// members gets two nulls, which MenuFrom must replace before passing them on.
void OndleWindow::SubmenuSlots(uint8 kind, BMenuItem ***entry, BMenu ***submenu)
{
    switch (kind) {
    case MENU_BACKGROUND: *entry = &backItem; *submenu = &backMenu; return;
    case MENU_DIRECTION: *entry = &dirItem; *submenu = &dirMenu; return;
    case MENU_MIME_TYPE: *entry = &mimeItem; *submenu = &mimeMenu; return;
    case MENU_CURSOR: *entry = &cursorItem; *submenu = &cursorMenu; return;
    case MENU_FONT_NAME: *entry = &fontNameItem; *submenu = &fontNameMenu; return;
    case MENU_FONT_STYLE: *entry = &fontStyleItem; *submenu = &fontStyleMenu; return;
    case MENU_FONT_SIZE: *entry = &fontSizeItem; *submenu = &fontSizeMenu; return;
    case MENU_VIEW_AS: *entry = &viewItem; *submenu = &viewMenu; return;
    case MENU_ENCODING: *entry = &encItem; *submenu = &encMenu; return;
    }
    *entry = nullptr;
    *submenu = nullptr;
}

// Builds a menu from a table whose row 0 holds the title and whose entries run from row 1 to the
// end mark. Submenus recurse through Fumble, which also sets the window's members for them.
BMenu *OndleWindow::MenuFrom(const MenIt *table)
{
    BMenu *menu = new BMenu(table[0].label, B_ITEMS_IN_COLUMN);
    int32 option = 0;
    for (int32 i = 1; !MenItEnds(table[i]); i++) {
        const MenuEntry entry = DecodeMenIt(table[i]);
        switch (entry.kind) {
        case MenuEntry::kSeparator:
            menu->AddSeparatorItem();
            break;
        case MenuEntry::kSubmenu: {
            BMenuItem **item;
            BMenu **submenu;
            SubmenuSlots(entry.submenu, &item, &submenu);
            // Stand in for the members when the kind has none: the submenu is still built and
            // added, and the pointers are dropped.
            BMenuItem *unusedItem = nullptr;
            BMenu *unusedMenu = nullptr;
            Fumble(menu, item != nullptr ? item : &unusedItem,
                   submenu != nullptr ? submenu : &unusedMenu, SubmenuTable(entry.submenu));
            break;
        }
        case MenuEntry::kItem: {
            BMessage *message = new BMessage(table[i].command);
            // The option number counts plain items and skips separators and submenus: item,
            // separator, item, submenu, item gives 0, 1, 2. Inserting an item in a table therefore
            // renumbers those after it.
            message->AddInt32(FIELD_OPTION, option++);
            menu->AddItem(new BMenuItem(entry.text, message, entry.shortcut, entry.modifiers));
            break;
        }
        }
    }
    return menu;
}

void OndleWindow::Fumble(BMenu *menu, BMenuItem **entry, BMenu **submenu, const MenIt *table)
{
    // A kind without a table gets an empty menu.
    BMenu *made = table != nullptr ? MenuFrom(table) : new BMenu(EMPTY_SUBMENU_TITLE, B_ITEMS_IN_COLUMN);
    *submenu = made;
    // An item made from a menu takes its label from that menu's name and owns it, so the pointer
    // stored in *submenu is valid as long as the opener lives.
    BMenuItem *opener = new BMenuItem(made);
    *entry = opener;
    menu->AddItem(opener);
}

void OndleWindow::CreateMenus(BMenuBar *bar)
{
    docMenu = MenuFrom(DocumentMenu);
    bar->AddItem(docMenu);
    editMenu = MenuFrom(EditMenu);
    bar->AddItem(editMenu);
    moreMenu = MenuFrom(MoreEditMenu);
    bar->AddItem(moreMenu);
    // Starts empty; DoDocList fills it at each opening.
    docListMenu = new BMenu("Doc List", B_ITEMS_IN_COLUMN);
    bar->AddItem(docListMenu);
    winMenu = MenuFrom(WinMenu);
    bar->AddItem(winMenu);
    // These two are made once and belong to no menu yet. DoDocList adds them after the documents
    // and takes them out again before each rebuild.
    nextItem = new BMenuItem("Next Document", new BMessage(MSG_NEXT_DOC), '=', 0);
    prevItem = new BMenuItem("Previous Document", new BMessage(MSG_PREV_DOC), '-', 0);
}

// Callers run this over a whole group of choices. The entry is relabelled just for the marked one,
// so a group without a match keeps its earlier label. The null check lets them use fixed row
// counts, since ItemAt answers null past the end.
void OndleWindow::ProcTitle(const char *format, BMenuItem *item, BMenuItem *entry, bool mark)
{
    if (item == nullptr)
        return;
    item->SetMarked(mark);
    if (entry != nullptr && mark) {
        char label[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The format is a parameter, so the compiler cannot check it: it must take exactly one
        // string, such as "%s Cursor".
        snprintf(label, sizeof label, format, item->Label());
#pragma GCC diagnostic pop
        entry->SetLabel(label);
    }
}

void OndleWindow::MenusBeginning()
{
    if (retired || editView == nullptr)
        return;
    DoMenuFontSize();
    DoMenuFontName();

    // Row i stands for the document place kCursor + 4 * i, so row 2 is marked when cursorPlace is
    // kCursor + 8.
    if (cursorMenu != nullptr)
        for (int32 i = 0; i < 4; i++)
            ProcTitle("%s Cursor", cursorMenu->ItemAt(i), cursorItem,
                      cursorPlace == Buff::kCursor + 4 * i);
    if (backMenu != nullptr)
        for (int32 i = 0; i < 3; i++)
            ProcTitle("%s BackGround", backMenu->ItemAt(i), backItem,
                      editView->renderer != nullptr && editView->renderer->scheme == schemetab[i]);
    // "None" (4) is left alone: with direction 4 nothing is marked and the entry keeps its label.
    if (dirMenu != nullptr)
        for (int32 i = 0; i < 4; i++)
            ProcTitle("%s Direction", dirMenu->ItemAt(i), dirItem, editView->stats->dir == i);
    // The null entry keeps ProcTitle from relabelling the opener, which shows "View As" whichever
    // row is marked.
    if (viewMenu != nullptr) {
        for (int32 i = 0; i < 4; i++)
            ProcTitle("%s", viewMenu->ItemAt(i), nullptr, editView->stats->view == i);
        if (viewItem != nullptr)
            viewItem->SetLabel("View As");
    }

    // The document's encoding, MIME type and shell mode are read under its lock; a document busy
    // for longer than a moment leaves those marks as they were.
    if (doc != nullptr && doc->LockWithTimeout(50000) == B_OK) {
        if (encMenu != nullptr) {
            for (int32 i = 0; i < 3; i++)
                ProcTitle("%s", encMenu->ItemAt(i), nullptr, doc->encoding == i);
            if (encItem != nullptr)
                encItem->SetLabel("Encoding");
        }
        // Rows and MyMimeType share an index, so the menu's order must match that function's. A
        // null type matches nothing.
        if (mimeMenu != nullptr) {
            bool matched = false;
            for (int32 i = 0; i < mimeMenu->CountItems(); i++) {
                BMenuItem *item = mimeMenu->ItemAt(i);
                const char *type = MyMimeType(i);
                const bool match = type != nullptr && strcmp(type, doc->mime) == 0;
                item->SetMarked(match);
                if (match && mimeItem != nullptr) {
                    char label[128];
                    if (i == 0)
                        snprintf(label, sizeof label, "No MimeType");
                    else
                        snprintf(label, sizeof label, "%s MimeType", item->Label());
                    mimeItem->SetLabel(label);
                }
                matched = matched || match;
            }
            // A type not in the menu is shown in quotes on the entry, with no row marked.
            if (!matched && mimeItem != nullptr) {
                // A label is cut at 127 bytes.
                char label[300];
                snprintf(label, sizeof label, "\u2018%s\u2019 MimeType", doc->mime);
                // The two quotes take 3 bytes each and " MimeType" takes 9, so a type of up to 112
                // bytes appears in full.
                label[127] = '\0';
                mimeItem->SetLabel(label);
            }
        }
        // Found by command rather than position, so the item may move within the table; if it is
        // absent, nothing is marked.
        if (docMenu != nullptr)
            if (BMenuItem *shell = docMenu->FindItem(CMD_SHELL_MODE))
                shell->SetMarked(doc->shell != 0);
        doc->Unlock();
    }

    // These marks come from the window's and the view's own fields, so they are set even when the
    // document's lock was not had.
    if (winMenu != nullptr) {
        if (BMenuItem *item = winMenu->FindItem(CMD_SMOOTH_SCROLL))
            item->SetMarked(editView->smooth != 0);
        if (BMenuItem *item = winMenu->FindItem(CMD_MESSAGES))
            item->SetMarked(messagesShown != 0);
        if (BMenuItem *item = winMenu->FindItem(CMD_SCROLL_BAR))
            item->SetMarked(hBarShown != 0);
    }

    // Runs after the document is unlocked because it takes the registry's lock, so this method
    // does not hold both at once.
    DoDocList();
}
