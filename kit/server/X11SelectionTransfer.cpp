// The selection thread's transfers: serving the program's selections to other programs (in
// chunks by the incremental protocol when large) and fetching theirs (likewise).

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>

#include "kit/server/X11SelectionEngine.h"

namespace kit_private {

bool Selections::IsTextTarget(Atom target) const
{
    // Serve advertises these same five text targets in its fTargets answer, so a change to one
    // list needs the same change in the other.
    return target == fUtf8 || target == XA_STRING || target == fText || target == fTextPlain
           || target == fTextPlainUtf8;
}

// Answers one request by writing the result into a property on the requestor's window and then
// sending SelectionNotify. Each branch falls through to the send at the end, so the requestor
// hears back even when it is refused.
void Selections::Serve(const XSelectionRequestEvent &request)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None means refusal. A branch changes it only after it has written the property.
    reply.property = None;
    // Older clients may leave the property out; by convention the target atom then doubles as the
    // property name.
    Atom property = request.property != None ? request.property : request.target;

    // The result indexes the two-element arrays below, so -1 must be ruled out before it is used.
    int which = request.selection == fSelectionAtom[X11_CLIPBOARD] ? X11_CLIPBOARD
                : request.selection == fSelectionAtom[X11_PRIMARY]  ? X11_PRIMARY
                                                                    : -1;
    std::shared_ptr<const std::string> data;
    Time since = 0;
    bool owned = false;
    if (which >= 0) {
        // The lock covers only the copying. The shared pointer keeps this text alive for a long
        // transfer even if the program commits new text meanwhile.
        std::lock_guard<std::mutex> lock(fMutex);
        owned = fOwned[which];
        data = fData[which];
        since = fOwnedSince[which];
    }
    if (which < 0 || !owned || !data) {
        // Not ours (any more): refuse.
    } else if (request.target == fTargets) {
        // Atom is as wide as long, which is how Xlib expects format 32 items in memory. The 7 in
        // the call must match the length of this array.
        Atom targets[] = {fTargets, fTimestamp, fUtf8, XA_STRING, fText, fTextPlain,
                          fTextPlainUtf8};
        XChangeProperty(fDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(targets), 7);
        reply.property = property;
    } else if (request.target == fTimestamp) {
        long stamp = (long)since;
        XChangeProperty(fDisplay, request.requestor, property, XA_INTEGER, 32,
                        PropModeReplace, reinterpret_cast<unsigned char *>(&stamp), 1);
        reply.property = property;
    } else if (IsTextTarget(request.target)) {
        // A requestor asking for XA_STRING or one of the plain-text targets gets that atom back as
        // the type; fText is answered as fUtf8.
        Atom type = request.target == XA_STRING ? XA_STRING : fUtf8;
        if (request.target == fTextPlain || request.target == fTextPlainUtf8)
            type = request.target;
        // With fChunk at 65536, a text of 65536 bytes still goes out whole, and one of 65537 goes
        // incrementally.
        if (data->size() <= fChunk) {
            XChangeProperty(fDisplay, request.requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(data->data()),
                            (int)data->size());
        } else {
            // Too large for one request: announce the size, then hand the text over a chunk
            // at a time, each time the requestor deletes the property.
            long size = (long)data->size();
            // Deletions must be watched before the announcement is written, or the requestor's
            // first deletion could go unnoticed and the transfer would never start.
            XSelectInput(fDisplay, request.requestor, PropertyChangeMask);
            XChangeProperty(fDisplay, request.requestor, property, fIncr, 32,
                            PropModeReplace, reinterpret_cast<unsigned char *>(&size), 1);
            fOutgoing.push_back(
                Outgoing{request.requestor, property, type, data, 0, system_time()});
        }
        reply.property = property;
    }
    // Written last, because the requestor reads the property as soon as this arrives. An unknown
    // target gets here with the property still None.
    XSendEvent(fDisplay, request.requestor, False, NoEventMask,
               reinterpret_cast<XEvent *>(&reply));
    XFlush(fDisplay);
}

// Sends the next piece of one incremental transfer. With fChunk at 65536, 150000 bytes take four
// calls: 65536, 65536, 18928 and finally 0 bytes.
void Selections::SendChunk(Window requestor, Atom property)
{
    // One window may run several transfers at once through different properties, so both values
    // are needed to find the right one.
    auto it = std::find_if(fOutgoing.begin(), fOutgoing.end(), [&](const Outgoing &o) {
        return o.requestor == requestor && o.property == property;
    });
    if (it == fOutgoing.end())
        return;
    // The min keeps this unsigned subtraction from wrapping round.
    size_t left = it->data->size() - std::min(it->offset, it->data->size());
    size_t size = std::min(left, fChunk);
    XChangeProperty(fDisplay, requestor, property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(it->data->data() + it->offset),
                    (int)size);
    it->lastActivity = system_time();
    // Reaching the end of the text is not enough: the record stays until the requestor has taken
    // the last piece and this empty one has been written.
    if (size == 0) {
        // The empty chunk ends the transfer.
        bool watchedElsewhere = false;
        // The event mask belongs to the window, not to one transfer. Clearing it while another
        // transfer to the same window runs would silence that one's deletion notices.
        for (const Outgoing &o : fOutgoing)
            watchedElsewhere |= &o != &*it && o.requestor == requestor;
        if (!watchedElsewhere)
            XSelectInput(fDisplay, requestor, NoEventMask);
        fOutgoing.erase(it);
    } else {
        it->offset += size;
    }
    XFlush(fDisplay);
}

// Calls finish at once when the program owns the text or nobody does. Otherwise it only sends the
// request, and Received or ReadChunk carries on from there.
void Selections::StartRead(x11_selection which, Finish finish)
{
    if (fIncoming.active) {
        // One transfer at a time: the later request waits for the earlier one.
        fQueuedReads.push_back({which, std::move(finish)});
        return;
    }
    std::shared_ptr<const std::string> own;
    // Our own record can lag behind the server while a SelectionClear is on its way, so the
    // shortcut needs both to agree.
    bool ours = XGetSelectionOwner(fDisplay, fSelectionAtom[which]) == fWindow;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fOwned[which] && ours)
            own = fData[which];
    }
    if (own) {
        // Called after the lock is released, so finish may itself take fMutex.
        finish(true, *own, "");
        return;
    }
    if (XGetSelectionOwner(fDisplay, fSelectionAtom[which]) == None) {
        finish(true, "", "");
        return;
    }
    fIncoming = Incoming{};
    fIncoming.active = true;
    fIncoming.which = which;
    fIncoming.finish = std::move(finish);
    fIncoming.lastActivity = system_time();
    // Clears leftovers of an earlier transfer, which could otherwise be taken for this answer.
    XDeleteProperty(fDisplay, fWindow, fProperty);
    XConvertSelection(fDisplay, fSelectionAtom[which], fUtf8, fProperty, fWindow,
                      CurrentTime);
    XFlush(fDisplay);
}

void Selections::FinishRead(bool ok, std::string error)
{
    // The state is moved out and reset before finish runs, so finish sees no active read. On
    // failure, any pieces gathered so far are dropped.
    Incoming done = std::move(fIncoming);
    fIncoming = Incoming{};
    XDeleteProperty(fDisplay, fWindow, fProperty);
    done.finish(ok, ok ? std::move(done.data) : std::string(), std::move(error));
    if (!fQueuedReads.empty()) {
        auto next = std::move(fQueuedReads.front());
        fQueuedReads.pop_front();
        StartRead(next.first, std::move(next.second));
    }
}

Atom Selections::TakeProperty(std::string *out, bool *failed)
{
    *failed = false;
    Atom type = None;
    long offset = 0;
    for (;;) {
        Atom actualType;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        // Asks for up to 1 << 20 units of four bytes, that is 4 MiB a round, until no bytes are
        // left after the piece.
        if (XGetWindowProperty(fDisplay, fWindow, fProperty, offset, 1 << 20, False,
                               AnyPropertyType, &actualType, &format, &count, &after, &data)
            != Success) {
            *failed = true;
            return None;
        }
        type = actualType;
        if (data != nullptr) {
            // Xlib hands format 16 items over as short and format 32 items as long, so the size in
            // memory can differ from the size on the server.
            size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
            if (actualType == fIncr) {
                XFree(data);
                break;
            }
            out->append(reinterpret_cast<char *>(data), count * unit);
            // The offset counts four-byte units of the server's data: 4194304 items of format 8
            // move it on by 1048576.
            offset += format == 8 ? (long)count / 4 : format == 16 ? (long)count / 2 : (long)count;
            XFree(data);
        }
        if (after == 0 || actualType == None)
            break;
    }
    XDeleteProperty(fDisplay, fWindow, fProperty);
    return type;
}

void Selections::Received(const XSelectionEvent &event)
{
    // Drops late answers, such as one arriving after the read was given up.
    if (!fIncoming.active || event.requestor != fWindow
        || event.selection != fSelectionAtom[fIncoming.which])
        return;
    fIncoming.lastActivity = system_time();
    if (event.property == None) {
        // The flag allows a single retry; without it an owner with no text would be asked for
        // ever.
        if (!fIncoming.triedString) {
            // An owner that has no UTF-8 may still have Latin-1 text.
            fIncoming.triedString = true;
            XConvertSelection(fDisplay, event.selection, XA_STRING, fProperty, fWindow,
                              CurrentTime);
            XFlush(fDisplay);
            return;
        }
        FinishRead(false, "the selection's owner has no text");
        return;
    }
    std::string data;
    bool failed;
    // An INCR announcement is read but not appended; deleting it starts the transfer.
    Atom type;
    {
        Atom actualType;
        int format;
        unsigned long count, after;
        unsigned char *peek = nullptr;
        // A length of zero fetches the type alone and leaves the property in place.
        XGetWindowProperty(fDisplay, fWindow, fProperty, 0, 0, False, AnyPropertyType,
                           &actualType, &format, &count, &after, &peek);
        if (peek != nullptr)
            XFree(peek);
        type = actualType;
    }
    if (type == fIncr) {
        // finish is not called yet; ReadChunk gathers the pieces and ends the read.
        fIncoming.incremental = true;
        XDeleteProperty(fDisplay, fWindow, fProperty);
        XFlush(fDisplay);
        return;
    }
    TakeProperty(&data, &failed);
    if (failed) {
        FinishRead(false, "the selection could not be read");
        return;
    }
    fIncoming.data = std::move(data);
    FinishRead(true, "");
}

void Selections::ReadChunk()
{
    std::string chunk;
    bool failed;
    TakeProperty(&chunk, &failed);
    fIncoming.lastActivity = system_time();
    if (failed) {
        FinishRead(false, "the selection could not be read");
        return;
    }
    // An empty piece marks the end of the text.
    if (chunk.empty()) {
        FinishRead(true, "");
        return;
    }
    fIncoming.data += chunk;
    // Pushes out TakeProperty's deletion, which the owner waits for before it writes the next
    // piece.
    XFlush(fDisplay);
}

void Selections::CheckStalls()
{
    // Time is measured from the last progress, not from the start, so a long transfer may run well
    // past kStall (3 seconds) as long as pieces keep moving.
    bigtime_t now = system_time();
    if (fIncoming.active && now - fIncoming.lastActivity > kStall)
        FinishRead(false, "the selection's owner stopped sending");
    fOutgoing.erase(std::remove_if(fOutgoing.begin(), fOutgoing.end(),
                                   [&](const Outgoing &o) {
                                       return now - o.lastActivity > kStall;
                                   }),
                    fOutgoing.end());
}

}  // namespace kit_private
