// Decoding of menu table entries.

#include "window/MenIt.h"

#include "kit/interface/InterfaceDefs.h"

bool MenItEnds(const MenIt &entry)
{
    // The second byte decides even for a label whose first byte is a shortcut: "X" alone is an
    // end. The shipped tables end with "\0", whose second byte exists.
    return entry.label == nullptr || entry.label[1] == '\0';
}

MenuEntry DecodeMenIt(const MenIt &entry)
{
    MenuEntry out{MenuEntry::kItem, 0, 0, "", 0};
    const uint8 first = static_cast<uint8>(entry.label[0]);
    if (first == MENU_SEPARATOR) {
        out.kind = MenuEntry::kSeparator;
        return out;
    }
    if (first >= MENU_BACKGROUND && first <= MENU_ENCODING) {
        out.kind = MenuEntry::kSubmenu;
        out.submenu = first;
        return out;
    }
    out.shortcut = static_cast<char>(first);
    const uint8 flag = static_cast<uint8>(entry.label[1]);
    if (flag == MENU_FLAG_SHIFT) {
        out.modifiers = B_SHIFT_KEY;
        out.text = entry.label + 2;
    } else if (flag == MENU_FLAG_OPTION) {
        out.modifiers = B_OPTION_KEY;
        out.text = entry.label + 2;
    } else {
        out.text = entry.label + 1;
    }
    return out;
}

int32 MenItCount(const MenIt *table)
{
    if (table == nullptr || table[0].label == nullptr)
        return 0;
    int32 n = 0;
    while (!MenItEnds(table[n + 1]))
        n++;
    return n;
}

const MenIt *SubmenuTable(uint8 kind)
{
    switch (kind) {
    case MENU_BACKGROUND: return BackMenu;
    case MENU_DIRECTION: return DirMenu;
    case MENU_MIME_TYPE: return MimeMenu;
    case MENU_CURSOR: return CursorMenu;
    case MENU_VIEW_AS: return ViewMenu;
    case MENU_ENCODING: return EncMenu;
    default: return nullptr;
    }
}
