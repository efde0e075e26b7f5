// The live font menus and font drops.

#include "window/OndleWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/app/Message.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuItem.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/BSBar.h"
#include "syntax/SMap.h"
#include "window/FFont.h"

namespace {

// Empties an item's message (its code stays) and gives it the font as "font".
void SetItemFont(BMenuItem *item, const FFont &font)
{
    BMessage *message = item->Message();
    if (message == nullptr) {
        item->SetMessage(new BMessage(MSG_FONT));
        message = item->Message();
    }
    // The items are reused at each opening, so the font from last time has to go first:
    // HandleFontDrop reads the entry at index 0, and a second font added under the same name would
    // queue behind the old one.
    message->MakeEmpty();
    AddMessageFont(message, FIELD_FONT, &font);
}

}  // namespace

// Row k of the menu shows sizes[k]: rows already there are relabelled, missing ones are made, and
// a surplus is deleted at the end.
void OndleWindow::DoMenuFontSize()
{
    if (fontSizeMenu == nullptr || editView == nullptr)
        return;
    const float c = editView->font.Size();
    if (fontSizeItem != nullptr) {
        char label[64];
        snprintf(label, sizeof label, "%1.1f Size", c);
        fontSizeItem->SetLabel(label);
    }
    int32 sizes[24];
    const int32 n = FontSizeList(c, sizes);
    for (int32 k = 0; k < n; k++) {
        BMenuItem *item = fontSizeMenu->ItemAt(k);
        if (item == nullptr) {
            item = new BMenuItem("", new BMessage(MSG_FONT));
            fontSizeMenu->AddItem(item);
        }
        char label[16];
        snprintf(label, sizeof label, "%d", (int)sizes[k]);
        item->SetLabel(label);
        FFont font(editView->font);
        font.SetSize(static_cast<float>(sizes[k]));
        font.SetMask(B_FONT_SIZE);
        SetItemFont(item, font);
        // The comparison is exact, so a fractional size such as 12.5 leaves all rows unmarked; the
        // entry's label still shows it, as "12.5 Size".
        item->SetMarked(static_cast<float>(sizes[k]) == c);
    }
    // Removing row n moves the later rows down, so the index stays at n. RemoveItem hands the item
    // back, hence the delete.
    while (fontSizeMenu->CountItems() > n)
        delete fontSizeMenu->RemoveItem(n);
}

void OndleWindow::DoMenuFontName()
{
    if (fontNameMenu == nullptr || fontStyleMenu == nullptr || editView == nullptr)
        return;
    const BFont current = editView->font;
    font_family F;
    font_style S;
    current.GetFamilyAndStyle(&F, &S);

    const int32 families = count_font_families();
    for (int32 i = 0; i < families; i++) {
        font_family family;
        if (get_font_family(i, &family) != B_OK)
            continue;
        // The style offered with a family: the current style when the family has it, else the
        // family's first style.
        font_style style = "";
        // Counting down makes the first style the fallback, since each candidate overwrites the
        // last. With Regular, Bold, Italic and current style Bold, the copy goes Italic, Bold,
        // stop; with current style Light it ends on Regular.
        for (int32 j = count_font_styles(family) - 1; j >= 0; j--) {
            font_style candidate;
            if (get_font_style(family, j, &candidate) != B_OK)
                continue;
            strcpy(style, candidate);
            if (strcmp(candidate, S) == 0)
                break;
        }
        BMenuItem *item = static_cast<BMenuItem *>(familyItems.ItemAt(i));
        if (item == nullptr) {
            item = new BMenuItem("", new BMessage(MSG_FONT));
            familyItems.AddItem(item);
            fontNameMenu->AddItem(item);
        }
        item->SetLabel(family);
        FFont font(current);
        font.SetFamilyAndStyle(family, style);
        font.SetMask(B_FONT_FAMILY_AND_STYLE);
        SetItemFont(item, font);
        // This follows SetLabel because ProcTitle builds the entry's label from the item's own.
        ProcTitle("%s Font", item, fontNameItem, strcmp(family, F) == 0);
    }

    const int32 styles = count_font_styles(F);
    int32 shown = 0;
    for (int32 j = 0; j < styles; j++) {
        font_style style;
        if (get_font_style(F, j, &style) != B_OK)
            continue;
        BMenuItem *item = static_cast<BMenuItem *>(styleItems.ItemAt(shown));
        if (item == nullptr) {
            item = new BMenuItem("", new BMessage(MSG_FONT));
            styleItems.AddItem(item);
        }
        // Counts the styles that could be read, not j, so a skipped style leaves no gap in
        // styleItems.
        shown++;
        item->SetLabel(style);
        // An item has no menu when it is new or was detached below for a family with fewer styles.
        // Detached items are the tail of the list, so appending them keeps the order.
        if (item->Menu() == nullptr)
            fontStyleMenu->AddItem(item);
        FFont font(current);
        font.SetFamilyAndStyle(F, style);
        font.SetMask(B_FONT_FAMILY_AND_STYLE);
        SetItemFont(item, font);
        ProcTitle("%s Style", item, fontStyleItem, strcmp(style, S) == 0);
    }
    // Surplus items leave the menu but stay in styleItems for the next family with more styles, so
    // they must not be deleted here.
    for (int32 j = shown; j < styleItems.CountItems(); j++) {
        BMenuItem *item = static_cast<BMenuItem *>(styleItems.ItemAt(j));
        if (item->Menu() == fontStyleMenu)
            fontStyleMenu->RemoveItem(item);
    }
}

void OndleWindow::HandleFontDrop(BMessage *message)
{
    if (editView == nullptr)
        return;
    // The message's font is read into a copy, so a message without one leaves the view as it was.
    BFont font = editView->font;
    if (FindMessageFont(message, FIELD_FONT, 0, &font) != B_OK)
        return;
    if (font == editView->font)
        return;
    const float x = hBar->Value();
    const float y = vBar->Value();
    const float h = editView->lineHeight;
    editView->font = font;
    editView->SetFont(&font);
    // The offscreen pixels were drawn in the old font (another family may have the same size).
    if (editView->surface != nullptr)
        editView->surface->stamp = -1;
    editView->FrameResized(0, 0);
    const float h2 = editView->lineHeight;
    editView->FlickTo(x, h > 0 ? y / h * h2 : y);
    editView->Invalidate();
    DoMenuFontName();
    DoMenuFontSize();
}
