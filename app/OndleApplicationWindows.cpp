// The window list: opening and closing windows, showing documents in them, their titles.

#include <cstring>
#include <string>

#include "app/DocNames.h"
#include "app/OndleApplication.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "store/zr_list.h"
#include "window/OndleWindow.h"

OndleWindow *OndleApplication::WinAt(int32 i)
{
    return static_cast<OndleWindow *>(wins->ItemV(i));
}

int32 OndleApplication::CountWins()
{
    return wins->count;
}

OndleWindow *OndleApplication::ListedWindow(void *pointer)
{
    if (pointer == nullptr)
        return nullptr;
    int32 i = wins->IndexOf(pointer);
    return i < 0 ? nullptr : WinAt(i);
}

Buff *OndleApplication::ListedDoc(void *pointer)
{
    if (pointer == nullptr)
        return nullptr;
    int32 i = docs->IndexOf(pointer);
    return i < 0 ? nullptr : BuffAt(i);
}

Buff *OndleApplication::Shown(OndleWindow *win)
{
    if (win == nullptr || !LockLoop(win))
        return nullptr;
    Buff *doc = win->MyBuff();
    win->Unlock();
    return doc;
}

OndleWindow *OndleApplication::ShowingWindow(Buff *doc)
{
    for (int32 i = 0; i < wins->count; i++) {
        if (Shown(WinAt(i)) == doc)
            return WinAt(i);
    }
    return nullptr;
}

OndleWindow *OndleApplication::OpenWin(BRect frame, Buff *doc)
{
    if (doc == nullptr)
        return nullptr;
    // The window registers with the document while it is built: the document's lock is taken
    // here first, so that the window's own wait for it cannot be one on a document that waits
    // for this application.
    OndleWindow *win = nullptr;
    if (LockLoop(doc)) {
        win = new OndleWindow(frame, doc);
        doc->Unlock();
    }
    if (win == nullptr)
        return nullptr;
    wins->Add(win, wins->count);
    CheckTitle(win, doc);
    win->Show();
    MakePerfect();
    return win;
}

void OndleApplication::CloseWin(OndleWindow *win)
{
    if (win == nullptr || wins->IndexOf(win) < 0)
        return;
    wins->RemIndex(wins->IndexOf(win));
    if (LockLoop(win)) {
        // Quit waits for the window's thread, which may be posting to this application.
        MakeRoom();
        win->Quit();
    }
    if (wins->count == 0)
        PostMessage(B_QUIT_REQUESTED);
}

void OndleApplication::CheckTitle(OndleWindow *win, Buff *doc)
{
    if (win == nullptr || doc == nullptr)
        return;
    SetName(doc);
    std::string title;
    if (!LockLoop(doc))
        return;
    title = WindowTitle(win->number, doc->mark, doc->name);
    doc->Unlock();
    if (!LockLoop(win))
        return;
    if (title != win->title) {
        win->SetTitle(title.c_str());
        snprintf(win->title, sizeof win->title, "%s", title.c_str());
    }
    win->Unlock();
}

void OndleApplication::ShowIn(OndleWindow *win, Buff *doc)
{
    if (win == nullptr || doc == nullptr || !LockLoop(win))
        return;
    // Leaving one document and registering with the other take both locks; they are taken
    // here, in the window-then-document order, without blind waits.
    Buff *old = win->MyBuff();
    bool oldLocked = old != nullptr && old != doc && LockLoop(old);
    if (LockLoop(doc)) {
        win->ChangeBuff(doc);
        doc->Unlock();
    }
    if (oldLocked)
        old->Unlock();
    win->Unlock();
}
