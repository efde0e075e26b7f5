// OndleWindow: construction, documents, layout, closing and the drawing thread.

#include "window/OndleWindow.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "document/UBuffer.h"
#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/BSBar.h"
#include "window/StatusView.h"
#include "window/SystemFonts.h"

namespace {

// Window numbers: 1 for the first window made, one more for each after it.
std::atomic<int32> gNextNumber{1};

// Addresses of the windows that have been made and not yet destroyed.
struct LiveWindows {
    std::mutex lock;
    std::unordered_set<const void *> windows;
};

LiveWindows &Live()
{
    static LiveWindows *live = new LiveWindows;
    return *live;
}

constexpr float kBar = 14;  // scroll bar thickness

}  // namespace

int32 OndleWindowCount()
{
    return gNextNumber.load() - 1;
}

bool OndleWindow::IsLive(const void *window)
{
    LiveWindows &live = Live();
    std::lock_guard<std::mutex> hold(live.lock);
    return live.windows.count(window) != 0;
}

OndleWindow::OndleWindow(BRect frame, Buff *newDoc)
    : BWindow(frame, "Ondle", B_DOCUMENT_WINDOW, 0x2000000, B_CURRENT_WORKSPACE),
      cursorPlace(Buff::kCursor), status(nullptr), doc(nullptr), editView(nullptr), number(0),
      hBarShown(0), messagesShown(1), hBar(nullptr), vBar(nullptr), menuBar(nullptr),
      fontNameMenu(nullptr), fontStyleMenu(nullptr), fontSizeMenu(nullptr), backMenu(nullptr),
      dirMenu(nullptr), winMenu(nullptr), docMenu(nullptr), editMenu(nullptr), moreMenu(nullptr),
      docListMenu(nullptr), mimeMenu(nullptr), cursorMenu(nullptr), viewMenu(nullptr),
      encMenu(nullptr), cursorItem(nullptr), backItem(nullptr), fontNameItem(nullptr),
      fontStyleItem(nullptr), fontSizeItem(nullptr), dirItem(nullptr), mimeItem(nullptr),
      viewItem(nullptr), encItem(nullptr), nextItem(nullptr), prevItem(nullptr), docItems(20),
      familyItems(20), styleItems(20), drawThread(0), port(-1)
{
    {
        LiveWindows &live = Live();
        std::lock_guard<std::mutex> hold(live.lock);
        live.windows.insert(this);
    }
    title[0] = '\0';
    viewFrame = statusFrame = hBarFrame = vBarFrame = BRect();
    SetPulseRate(0);

    number = gNextNumber.fetch_add(1);

    char name[B_OS_NAME_LENGTH];
    snprintf(name, sizeof name, DRAW_PORT_NAME_FORMAT, (int)number);
    port = create_port(32, name);

    menuBar = new BMenuBar(BRect(0, 0, frame.Width(), 14), "TopMenu",
                           B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    CreateMenus(menuBar);
    AddChild(menuBar);
    SetKeyMenuBar(menuBar);
    // The bar registers an item's shortcut with the window when the item joins one of its menus,
    // and the Doc List fills only when a menu opens: a shortcut typed before that would find
    // nothing. The ten items with Alt+0 .. Alt+9 are made now, and the steps added once.
    for (int32 i = 0; i < 10; i++) {
        BMenuItem *item = new BMenuItem("", new BMessage(MSG_SHOW_DOC), char('0' + i));
        docItems.AddItem(item);
        docListMenu->AddItem(item);
    }
    DoDocList();

    MyMetrics();

    vBar = new BSBar(vBarFrame, "ScrV", port, 0, 100, B_VERTICAL);
    hBar = new BSBar(hBarFrame, "ScrH", port, 0, 600, B_HORIZONTAL);
    vBar->SetResizingMode(B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM);
    hBar->SetResizingMode(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);

    editView = new BMapView(this, newDoc, viewFrame, EDIT_VIEW_NAME, vBar, hBar, port);
    editView->SetResizingMode(B_FOLLOW_ALL);
    editView->moveCurs = [this](int32 column, int32 line) { MoveCurs(column, line); };

    cursorPlace = Buff::kCursor + 4 * ((number - 1) % 4);
    editView->ChangeCursor(cursorPlace);

    status = new StatusView(statusFrame, "StView");
    status->SetSearch("Search String");
    status->SetReplace("Replace String");

    ChangeBuff(newDoc);

    AddChild(editView);
    AddChild(status);
    AddChild(vBar);
    FixDisp();
    editView->MakeFocus(true);

    snprintf(name, sizeof name, "#%d Renderer", (int)number);
    // The thread waits, suspended, until the window is first shown: a pass uses the whole
    // window, which is not complete before its constructors (a subclass's too) have run.
    drawThread = spawn_thread(MyDraw, name, B_DISPLAY_PRIORITY, editView);
    if (drawThread < 0)
        drawThread = 0;

    SetPulseRate(500000);
}

OndleWindow::~OndleWindow()
{
    Retire();
    // The hidden scroll bar is not in the view tree, so the tree does not delete it.
    if (hBar != nullptr && hBar->Window() == nullptr && hBar->Parent() == nullptr)
        delete hBar;
    hBar = nullptr;
}

void OndleWindow::Show()
{
    if (!drawResumed && drawThread > 0) {
        drawResumed = true;
        if (resume_thread(drawThread) != B_OK)
            drawThread = 0;
    }
    BWindow::Show();
}

void OndleWindow::Quit()
{
    // The views go with the platform window's Quit: everything that uses them ends first.
    Retire();
    BWindow::Quit();
}

void OndleWindow::Retire()
{
    if (retired)
        return;
    retired = true;
    {
        LiveWindows &live = Live();
        std::lock_guard<std::mutex> hold(live.lock);
        live.windows.erase(this);
    }
    StopDrawing();
    Lock();
    if (doc != nullptr && editView != nullptr) {
        // Window, then document: the document's record of this window goes, and with it every
        // message queued at the document that would reach this window once it is gone.
        doc->Lock();
        doc->DeRegister(editView->stats);
        DropMessagesFor(doc, this);
        doc->Unlock();
    }
    // Items of the live menus that no menu holds now are the window's own; the menus delete
    // theirs with the view tree.
    BList *lists[3] = {&docItems, &familyItems, &styleItems};
    for (BList *list : lists) {
        for (int32 i = 0; i < list->CountItems(); i++) {
            BMenuItem *item = static_cast<BMenuItem *>(list->ItemAt(i));
            if (item->Menu() == nullptr)
                delete item;
        }
        list->MakeEmpty();
    }
    if (nextItem != nullptr && nextItem->Menu() == nullptr)
        delete nextItem;
    if (prevItem != nullptr && prevItem->Menu() == nullptr)
        delete prevItem;
    nextItem = prevItem = nullptr;
    Unlock();
}

void OndleWindow::StopDrawing()
{
    if (port >= 0) {
        delete_port(port);
        port = -1;
    }
    if (drawThread <= 0)
        return;
    // A thread never resumed would never see its port go: waiting for it lets it run and end.
    drawResumed = true;
    // A pass that waits for this window's lock (held by the caller, or by the loop that is
    // ending) probes the port between tries and gives up once it is gone, so the wait ends.
    status_t result;
    wait_for_thread(drawThread, &result);
    drawThread = 0;
}

void OndleWindow::DropMessagesFor(BLooper *looper, const void *window)
{
    BMessageQueue *queue = looper != nullptr ? looper->MessageQueue() : nullptr;
    if (queue == nullptr)
        return;
    queue->Lock();
    for (int32 i = queue->CountMessages() - 1; i >= 0; i--) {
        BMessage *queued = queue->FindMessage(i);
        void *win = nullptr;
        if (queued != nullptr && queued->FindPointer(FIELD_OWIN, &win) == B_OK && win == window) {
            queue->RemoveMessage(queued);
            delete queued;
        }
    }
    queue->Unlock();
}

status_t OndleWindow::MyDraw(void *view)
{
    return static_cast<BMapView *>(view)->DrawThread();
}

void OndleWindow::MoveCurs(int32 column, int32 line)
{
    if (status != nullptr)
        status->SetPos(column, line);
}

void OndleWindow::ChangeBuff(Buff *newDoc)
{
    if (newDoc == nullptr)
        return;
    if (doc != nullptr) {
        doc->DeRegister(editView->stats);
        doc = nullptr;
    }
    doc = newDoc;
    const int32 pair = doc->Register(editView->stats);
    editView->ChangeBuff(doc);
    editView->visPair = pair;
    // Wakes the drawing thread. A full port already holds a pass, so this never waits: the
    // thread may be waiting for this window's lock.
    if (port >= 0)
        write_port_etc(port, PORT_SCROLL, nullptr, 0, B_RELATIVE_TIMEOUT, 0);
}

void OndleWindow::MyMetrics()
{
    font_height height;
    PlainFont2().GetHeight(&height);
    const float s = ceilf(height.ascent + 9);
    const float S = messagesShown ? 2 * s : s;
    const BRect barBounds = menuBar != nullptr ? menuBar->Bounds() : BRect(0, 0, 0, 14);
    const float m = barBounds.bottom - barBounds.top;
    const BRect b = Bounds();
    const float W = b.right - b.left;
    const float H = b.bottom - b.top;
    const float B = hBarShown ? H - kBar : H;
    viewFrame = BRect(0, m + 1, W - kBar, B - S);
    statusFrame = BRect(0, B + 1 - S, W - kBar, B);
    vBarFrame = BRect(W - 13, m + 1, W + 1, H - kBar);
    hBarFrame = BRect(0, B + 1, W - kBar, H + 1);
    SetSizeLimits(240, 30000, 2 * S + 2 * m, 30000);
}

void OndleWindow::Shove(BView *view, BRect frame)
{
    if (view == nullptr)
        return;
    view->MoveTo(frame.left, frame.top);
    view->ResizeTo(frame.right - frame.left, frame.bottom - frame.top);
}

void OndleWindow::FixDisp()
{
    Shove(editView, viewFrame);
    Shove(hBar, hBarFrame);
    STextView *field = status->message;
    if (field->Parent() != nullptr)
        status->RemoveChild(field);
    Shove(status, statusFrame);
    if (messagesShown) {
        // The field missed the bar's resizes while it was away: put it in the lower row again.
        const float a = (statusFrame.bottom - statusFrame.top) / 2;
        Shove(field, BRect(0, a + 1, statusFrame.right - statusFrame.left, 2 * a));
        status->AddChild(field);
    }
    if (hBar->Parent() != nullptr || hBar->Window() != nullptr)
        RemoveChild(hBar);
    if (hBarShown)
        AddChild(hBar);
}

void OndleWindow::GotoLine(BMessage *message)
{
    const char *data = nullptr;
    if (message->FindString(FIELD_DATA, &data) != B_OK || data == nullptr)
        return;
    errno = 0;
    long n = strtol(data, nullptr, 10);
    if (n > INT32_MAX)
        n = INT32_MAX;
    if (n > 0 && message->what != MSG_COLUMN_ENTERED && doc != nullptr) {
        BMessage go(MSG_GOTO_LINE_NUMBER);
        go.AddInt32(FIELD_POS, static_cast<int32>(n));
        go.AddPointer(FIELD_OWIN, this);
        doc->PostMessage(&go);
    }
    editView->MakeFocus(true);
}

bool OndleWindow::QuitRequested()
{
    if (be_app != nullptr) {
        BMessage closed(MSG_WINDOW_CLOSED);
        closed.AddPointer(FIELD_OWIN, this);
        be_app->PostMessage(&closed);
    }
    return false;
}

void OndleWindow::ScreenChanged(BRect, color_space space)
{
    if (editView != nullptr)
        editView->colorSpace = space;
}

STextView *OndleWindow::FocusedField()
{
    BView *focus = CurrentFocus();
    if (focus == nullptr || status == nullptr)
        return nullptr;
    STextView *fields[5] = {status->xPos, status->yPos, status->search, status->replace,
                            status->message};
    for (STextView *field : fields)
        if (focus == field)
            return field;
    return nullptr;
}

void OndleWindow::Status(const char *text)
{
    if (status != nullptr)
        status->ShowMsg(text);
}

bool OndleWindow::LockDocOrRetry()
{
    // The document's thread never waits for this window, but it may post to it while it holds
    // its lock: a window that waited here without bound with a full queue would stall both.
    if (doc->LockWithTimeout(50000) == B_OK)
        return true;
    if (BMessage *again = DetachCurrentMessage()) {
        PostMessage(again);
        delete again;
    }
    return false;
}
