// The application's life: construction, the start-up hooks, quitting, and the waits that must
// never block on a loop that is itself waiting for the application's queue.

#include "app/OndleApplication.h"

#include <cstdio>

#include "about/TWindow.h"
#include "document/BufList.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "kit/interface/Alert.h"
#include "kit/interface/FilePanel.h"
#include "kit/storage/Entry.h"
#include "kit/interface/Font.h"
#include "messages/Messages.h"
#include "store/zr_list.h"
#include "window/OndleWindow.h"

namespace {

// How long one wait for another loop's lock or queue lasts before the application makes room
// in its own queue and tries again.
constexpr bigtime_t kWaitStep = 20000;

}  // namespace

OndleApplication::OndleApplication()
    : BApplication(ONDLE_APP_SIGNATURE),
      winframe(kWinFrame),
      openpanel(nullptr),
      wins(new CList(100)),
      docs(new CList(100)),
      untitled(1),
      shells(1),
      fRegistry(new BufList())
{
    InitFonts();
}

OndleApplication::~OndleApplication()
{
    // A clean end: the journal goes first, while every document it reads is still there.
    if (fJournal != nullptr)
        fJournal->End();
    fJournal.reset();
    // The windows have ended with the loop (CloseAll, or the kit's own end of every window);
    // the documents end here. Quit from this thread waits for each loop to end, so no thread of
    // a document (or a shell command's reader) outlives the application.
    CloseAll();
    while (docs->count > 0) {
        Buff *doc = BuffAt(docs->count - 1);
        docs->RemIndex(docs->count - 1);
        doc->Lock();
        doc->Quit();
    }
    for (BMessage *message : fDeferred)
        delete message;
    fDeferred.clear();
    // A panel still here had its window ended by the kit with the loop; the panel leaves it alone.
    delete openpanel;
    openpanel = nullptr;
    delete wins;
    delete docs;
    delete fRegistry;
}

void OndleApplication::RefsReceived(BMessage *message)
{
    RefsReceived2(message, nullptr);
}

void OndleApplication::ReadyToRun()
{
    StartJournal();
    if (CountItems() == 0)
        OpenWin(winframe, FirstShell());
}

Buff *OndleApplication::FirstUnsaved()
{
    for (int32 i = 0; i < docs->count; i++) {
        Buff *doc = BuffAt(i);
        if (!LockLoop(doc))
            continue;
        bool unsaved = !doc->shell && doc->changed != 0;
        doc->Unlock();
        if (unsaved)
            return doc;
    }
    return nullptr;
}

bool OndleApplication::QuitRequested()
{
    // Every modified document that is not a shell is unsaved work: also an untitled one, and
    // one that shares its file with another document.
    Buff *unsaved = FirstUnsaved();
    int32 w = CountWins();
    if (unsaved != nullptr) {
        BAlert *alert = new BAlert("Quitting Alert", "Ondle: Some Files are Not Saved!\n",
                                   "Don't Save", "Cancel", "Save", B_WIDTH_AS_USUAL,
                                   B_INFO_ALERT);
        if (w == 0) {
            OpenWin(winframe, unsaved);
        } else {
            OndleWindow *win = WinAt(0);
            if (LockLoop(win)) {
                CheckTitle(win, unsaved);
                ShowIn(win, unsaved);
                MakePerfect();
                win->Unlock();
            }
        }
        switch (alert->Go()) {
        case 0:
            CloseAll();
            return true;
        case 1:
            return false;
        case 2:
            SaveForQuit();
            return false;
        default:
            break;
        }
    }
    if (w == 0) {
        CloseAll();
        return true;
    }
    for (int32 i = 0; i < wins->count; i++) {
        BMessage request(B_QUIT_REQUESTED);
        PostTo(WinAt(i), &request);
    }
    return false;
}

bool OndleApplication::SaveForQuit()
{
    bool all = true;
    for (int32 i = 0; i < docs->count; i++) {
        Buff *doc = BuffAt(i);
        if (!LockLoop(doc))
            continue;
        bool unsaved = !doc->shell && doc->changed != 0;
        bool own = !doc->ref.IsEmpty() && doc->alone && BEntry(&doc->ref).Exists();
        bool saved = false;
        if (unsaved && own)
            saved = doc->PutToEnt() != 0;
        doc->Unlock();
        if (!unsaved || saved)
            continue;
        all = false;
        if (!own) {
            // No file of its own to write to: the document asks for a name.
            BMessage saveAs(CMD_SAVE_AS);
            OndleWindow *win = ShowingWindow(doc);
            saveAs.AddPointer(FIELD_OWIN, win);
            PostTo(doc, &saveAs);
        }
    }
    return all;
}

void OndleApplication::CloseAll()
{
    // The open panel is a window too; it goes while the loop still runs.
    delete openpanel;
    openpanel = nullptr;
    while (wins->count > 0) {
        OndleWindow *win = WinAt(wins->count - 1);
        wins->RemIndex(wins->count - 1);
        // A window the kit has ended already (the loop was made to quit from outside) is gone.
        if (OndleWindow::IsLive(win) && LockLoop(win)) {
            MakeRoom();
            win->Quit();
        }
    }
}

void OndleApplication::AboutRequested()
{
    // The About window lives on its own and quits when it is closed.
    ShowAbout();
}

void OndleApplication::DispatchMessage(BMessage *message, BHandler *handler)
{
    BApplication::DispatchMessage(message, handler);
    RunDeferred();
}

bool OndleApplication::LockLoop(BLooper *looper)
{
    if (looper == nullptr)
        return false;
    for (;;) {
        status_t status = looper->LockWithTimeout(kWaitStep);
        if (status == B_OK)
            return true;
        if (status != B_TIMED_OUT && status != B_WOULD_BLOCK)
            return false;
        MakeRoom();
    }
}

status_t OndleApplication::PostTo(BLooper *looper, BMessage *message)
{
    if (looper == nullptr)
        return B_BAD_VALUE;
    for (;;) {
        status_t status = looper->TryPostMessage(message, kWaitStep);
        if (status != B_TIMED_OUT && status != B_WOULD_BLOCK)
            return status;
        MakeRoom();
    }
}

void OndleApplication::MakeRoom()
{
    BMessageQueue *queue = MessageQueue();
    while (BMessage *message = queue->NextMessage())
        fDeferred.push_back(message);
}

void OndleApplication::RunDeferred()
{
    if (fRunningDeferred)
        return;
    fRunningDeferred = true;
    while (!fDeferred.empty()) {
        BMessage *message = fDeferred.front();
        fDeferred.pop_front();
        if (!IsQuitting())
            BApplication::DispatchMessage(message, this);
        delete message;
    }
    fRunningDeferred = false;
}
