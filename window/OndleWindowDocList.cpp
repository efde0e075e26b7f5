// The Doc List menu, rebuilt from the document registry's snapshot.

#include "window/OndleWindow.h"

#include "document/BufList.h"
#include "kit/app/Message.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuItem.h"
#include "messages/Messages.h"

void OndleWindow::DoDocList()
{
    if (docListMenu == nullptr || retired)
        return;
    // Every item goes; the document items and the two step items are kept for reuse, the
    // separator is made afresh.
    while (docListMenu->CountItems() > 0) {
        BMenuItem *item = docListMenu->RemoveItem(static_cast<int32>(0));
        if (dynamic_cast<BSeparatorItem *>(item) != nullptr)
            delete item;
    }
    if (gb != nullptr) {
        gb->Lock();
        for (int32 i = 0; i < gb->count; i++) {
            BMenuItem *item = static_cast<BMenuItem *>(docItems.ItemAt(i));
            if (item == nullptr) {
                item = new BMenuItem("", new BMessage(MSG_SHOW_DOC), i < 10 ? char('0' + i) : 0);
                docItems.AddItem(item);
            }
            const char *name = gb->NameAt(i);
            item->SetLabel(name != nullptr ? name : "");
            BMessage *message = item->Message();
            message->MakeEmpty();
            Buff *listed = gb->BuffAt(i);
            message->AddPointer(FIELD_BUFF, listed);
            item->SetMarked(listed == doc);
            docListMenu->AddItem(item);
        }
        gb->Unlock();
    }
    if (nextItem != nullptr) {
        docListMenu->AddSeparatorItem();
        docListMenu->AddItem(prevItem);
        docListMenu->AddItem(nextItem);
    }
}
