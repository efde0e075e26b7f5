// The PRIMARY selection, as X programs share it: what is selected in the editing view is offered
// to every program, and a middle click pastes what is offered (by this program or another) at
// the click. The CLIPBOARD and the left button's rules are not touched.

#include "window/OndleWindow.h"

#include <string>

#include "document/UBuffer.h"
#include "kit/app/Clipboard.h"
#include "kit/app/Message.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/WindowFields.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/ViewBase.h"

namespace {

constexpr const char *kTextType = "text/plain";
// The document is asked for its lock for at most this long from a pulse: a document busy with a
// long command simply offers its selection on a later pulse.
constexpr bigtime_t kOfferWait = 20000;

}  // namespace

void OndleWindow::OfferPrimary()
{
    Buff *d = doc;
    if (d == nullptr || d->LockWithTimeout(kOfferWait) != B_OK)
        return;
    int32 from = d->Pos(Buff::kSelStart);
    int32 to = d->Pos(Buff::kSelEnd);
    if (from > to) {
        const int32 t = from;
        from = to;
        to = t;
    }
    const int32 now = d->Now();
    if (from < 1 || to <= from || to - from > kMaxPrimary ||
        (d == primaryDoc && now == primaryNow && from == primaryFrom && to == primaryTo)) {
        d->Unlock();
        return;
    }
    std::string text(static_cast<size_t>(to - from), '\0');
    const int32 got = d->Fetch(text.data(), to - from, from);
    d->Unlock();
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    primaryDoc = d;
    primaryNow = now;
    primaryFrom = from;
    primaryTo = to;
    if (text.empty())
        return;
    BClipboard primary("primary");
    if (!primary.Lock())
        return;
    primary.Clear();
    primary.Data()->AddData(kTextType, B_MIME_TYPE, text.data(), static_cast<ssize_t>(text.size()));
    primary.Commit();
    primary.Unlock();
}

bool OndleWindow::PastePrimary(BMessage *message)
{
    int32 buttons = 0;
    message->FindInt32("buttons", &buttons);
    if (!(buttons & B_TERTIARY_MOUSE_BUTTON) || (buttons & B_PRIMARY_MOUSE_BUTTON))
        return false;
    BPoint where;
    if (editView == nullptr || doc == nullptr || find_point(message, "where", &where) != B_OK ||
        FindView(where) != editView)
        return false;

    std::string text;
    BClipboard primary("primary");
    if (primary.Lock()) {
        const void *data = nullptr;
        ssize_t size = 0;
        if (primary.Data()->FindData(kTextType, B_MIME_TYPE, &data, &size) == B_OK && size > 0)
            text.assign(static_cast<const char *>(data), static_cast<size_t>(size));
        primary.Unlock();
    }
    // A middle click is the paste's and never the left button's: with nothing offered it does
    // nothing at all.
    if (text.empty())
        return true;

    // The position under the click, found as a left click finds it.
    BPoint point = editView->ConvertFromScreen(ConvertToScreen(where)) + editView->origin;
    doc->Lock();
    editView->SetFont(&editView->font);
    editView->renderer->Target(editView, editView->lineHeight, editView->glyphHeight,
                               editView->viewWidth, doc);
    const int32 place = editView->renderer->Place(point.x, point.y);
    doc->Unlock();

    editView->MakeFocus(true);
    BMessage there(MSG_PLACE);
    there.AddInt32(FIELD_CODE, PLACE_ALL);
    there.AddInt32(FIELD_PLACE, place);
    there.AddPointer(FIELD_OWIN, this);
    doc->PostMessage(&there);
    BMessage insert(MSG_INSERT_TEXT);
    insert.AddString(FIELD_TEXT, text.c_str());
    insert.AddPointer(FIELD_OWIN, this);
    doc->PostMessage(&insert);
    return true;
}
