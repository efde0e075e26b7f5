// Buff: loading files, writing the text in an encoding, MIME types, the file-error alert and
// revert.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "messages/Codes.h"
#include "messages/Messages.h"
#include "document/DoMsg.h"
#include "document/MemoryBudget.h"
#include "document/UBuffer.h"
#include "kit/app/Beep.h"
#include "kit/interface/Alert.h"
#include "kit/storage/File.h"
#include "kit/storage/Node.h"
#include "kit/storage/NodeInfo.h"
#include "store/NTree.h"
#include "store/zr_list.h"

namespace {

const int64 kMaxText = Buff::kMaxText;
// Memory is looked at again after this much of a file: well below what the reserve can absorb.
const int64 kMemoryCheckBytes = int64(4) << 20;

const char *const kMimeTypes[] = {
    "",                    // None
    "text/x-ondle-text",   // OndleText
    "text/plain",          // Text File
    "text/html",           // HTML
    "text/x-email",        // EMail (!)
    "text/x-source-code",  // Source Code
};

}  // namespace

const char *MyMimeType(int index)
{
    if (index < 0 || index >= (int)(sizeof(kMimeTypes) / sizeof(kMimeTypes[0])))
        return nullptr;
    return kMimeTypes[index];
}

// ---- loading ---------------------------------------------------------------------------

bool Buff::FitsFile(BFile *file, bool replacing)
{
    off_t size = 0;
    if (file->GetSize(&size) != B_OK)
        return true;  // no size known (a pipe-like file): the reading loop checks as it goes
    off_t position = file->Position();
    if (position > 0)
        size -= position;
    // A revert replaces the text, so only the sentinels stay beside the file's bytes.
    return size <= kMaxText - (replacing ? 2 : Size());
}

int32 Buff::GetFile(BFile *file)
{
    if (!FitsFile(file)) {
        FError("The file is too large to open");
        return 0;
    }
    return LoadFrom([file](char *into, size_t size) { return file->Read(into, size); });
}

int32 Buff::LoadFrom(const std::function<ssize_t(char *, size_t)> &read)
{
    CheckBuff();
    if (xfer == nullptr) {
        FError("An error occured reading the file");
        return 0;
    }
    Capture();
    recording = 0;

    if (place[kLoadPoint] == nullptr)
        MoveTo(kLoadPoint, 1);
    int32 complete = 1;
    bool memoryShort = false;
    int64 sinceCheck = kMemoryCheckBytes;  // memory is looked at before the first block
    for (;;) {
        ssize_t got = read(xfer, xfersize);
        if (got < 0)
            complete = 0;
        if (got <= 0)
            break;
        if ((int64)Size() + got > kMaxText) {
            complete = 0;
            break;
        }
        // A file larger than memory allows stops loading rather than end the program.
        sinceCheck += got;
        if (sinceCheck >= kMemoryCheckBytes) {
            sinceCheck = 0;
            memoryShort = MemoryLeft() < memoryreserve;
        }
        if (memoryShort) {
            complete = 0;
            break;
        }
        // The tree builds the block directly as full leaves at the load point, which moves
        // behind it: the same bytes, line marks and places as feeding AddChar 64 bytes at a time.
        int32 at = Pos(kLoadPoint);
        int32 put = 0;
        try {
            if (root->type == 1 && root->dad == nullptr) {
                now++;
                put = static_cast<ntree *>(root)->Load(xfer, (int32)got, at);
                if (put > 0)
                    Change(1);
            }
            if (put == 0)
                AddChar(kLoadPoint, xfer, (int32)got, 0);
        } catch (const std::bad_alloc &) {
            memoryShort = true;
            complete = 0;
            break;
        }
    }

    FreeBuff();
    Change(0);
    recording = 1;
    FreeHistory(undo);
    redo.Reset();
    undopos = 0;
    disk.Reset();
    disk.Add(0, 0);
    now = 0;
    Balance(&root);

    for (int32 i = 140; i <= 159; i++) {
        if (place[i] != nullptr)
            MoveTo(i, 1);
    }
    TX(PORT_RELAYOUT, 0, Size());
    if (memoryShort)
        FError("Not enough memory to load the whole file");
    else if (!complete)
        FError("An error occured reading the file");
    return complete;
}

int32 Buff::GetFromEnt(entry_ref *from)
{
    if (from == nullptr)
        return 0;
    BFile file(from, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return 0;
    if (!FitsFile(&file)) {
        FError("The file is too large to open");
        return 0;
    }
    ref = *from;
    // The stamp of the file read, taken before reading: a change to it from here on (while it
    // is read, or to its name afterwards) is someone else's and is reported.
    const DiskStamp read = DiskStamp::OfOpen(file.FileDescriptor());
    int32 complete = GetFile(&file);
    ReadType();
    if (!complete) {
        // A part of the file must never be saved over the whole of it.
        ref = entry_ref();
    }
    diskwatch.Note(read);
    return 1;
}

void Buff::ReadType()
{
    mime[0] = 0;
    BNode node(&ref);
    if (node.InitCheck() != B_OK)
        return;
    BNodeInfo info(&node);
    if (info.GetType(mime) != B_OK)
        mime[0] = 0;
    mime[sizeof(mime) - 1] = 0;
}

// ---- writing ---------------------------------------------------------------------------

int32 Buff::WriteText(BFile *file, status_t *error)
{
    *error = B_OK;
    CheckBuff();
    if (xfer == nullptr) {
        *error = B_NO_MEMORY;
        return 0;
    }
    status_t status = file->SetSize(0);
    if (status == B_OK && file->Seek(0, SEEK_SET) < 0)
        status = B_IO_ERROR;
    if (status != B_OK) {
        *error = status;
        return 0;
    }

    // Only the user's bytes are written, never the sentinels.
    int32 pos = 1;
    int32 end = Size() - 1;
    if (encoding != ENCODING_UNIX && encoding != ENCODING_DOS) {
        while (pos < end) {
            int32 n = end - pos < xfersize ? end - pos : xfersize;
            Fetch(xfer, n, pos);
            ssize_t put = file->Write(xfer, n);
            if (put != n) {
                *error = put < 0 ? (status_t)put : B_DEVICE_FULL;
                return 0;
            }
            pos += n;
        }
        return 1;
    }

    // Line-end conversion: chunks of half the buffer are read into its upper half and converted
    // into its lower half. A byte's output ends at or before its own input cell, so the conversion
    // never overwrites input it has not read. The byte before a chunk is carried across chunks,
    // so a CR at the end of one chunk and an LF at the start of the next make one line break.
    // Runs without a line break are copied whole.
    int32 half = xfersize / 2;
    char *in = xfer + half;
    const char *lineEnd = encoding == ENCODING_DOS ? "\r\n" : "\n";
    int32 lineEndSize = encoding == ENCODING_DOS ? 2 : 1;
    char prev = 0;
    while (pos < end) {
        int32 n = end - pos < half ? end - pos : half;
        Fetch(in, n, pos);
        const char *at = in;
        const char *stop = in + n;
        const char *nextLF = static_cast<const char *>(memchr(at, '\n', n));
        const char *nextCR = static_cast<const char *>(memchr(at, '\r', n));
        int32 out = 0;
        while (at < stop) {
            const char *brk = stop;
            if (nextLF != nullptr && nextLF < brk)
                brk = nextLF;
            if (nextCR != nullptr && nextCR < brk)
                brk = nextCR;
            if (brk > at) {
                memmove(xfer + out, at, brk - at);
                out += (int32)(brk - at);
                prev = 0;  // the run holds no line break
                at = brk;
                if (at == stop)
                    break;
            }
            char c = *at;
            // The LF of a CR LF pair: its break was written with the CR.
            if (!(prev == '\r' && c == '\n')) {
                memcpy(xfer + out, lineEnd, lineEndSize);
                out += lineEndSize;
            }
            prev = c;
            at++;
            if (c == '\n')
                nextLF = static_cast<const char *>(memchr(at, '\n', stop - at));
            else
                nextCR = static_cast<const char *>(memchr(at, '\r', stop - at));
        }
        ssize_t put = file->Write(xfer, out);
        if (put != out) {
            *error = put < 0 ? (status_t)put : B_DEVICE_FULL;
            return 0;
        }
        pos += n;
    }
    return 1;
}

int32 Buff::PutFile(BFile *file)
{
    status_t error;
    int32 ok = WriteText(file, &error);
    FreeBuff();
    if (!ok) {
        FError("An error occured writing to the file");
        return 0;
    }
    // The file given may be any file: the document's own is stamped by its name.
    AfterSave(DiskStamp::Of(ref.IsEmpty() ? std::string() : ref.Path()));
    return 1;
}

void Buff::AfterSave(const DiskStamp &written)
{
    // The application is told even when the document was clean already, so that it refreshes
    // names and titles.
    changed = 1;
    Change(0);
    DiskHere(true);
    diskwatch.Note(written);
}

// ---- MIME type -------------------------------------------------------------------------

void Buff::PutMIMEType(int32 index)
{
    mime[0] = 0;
    BNode node(&ref);
    BNodeInfo info(&node);
    if (node.InitCheck() == B_OK && info.GetType(mime) != B_OK)
        mime[0] = 0;
    printf("ONDLE::Kind was '%s',", mime);
    const char *type = MyMimeType(index);
    if (type == nullptr)
        return;
    if (node.InitCheck() == B_OK) {
        info.SetType(type);
        mime[0] = 0;
        if (info.GetType(mime) != B_OK)
            mime[0] = 0;
    }
    printf(" now '%s' (Tracker Optimisation: icon won't change)\n", mime);
}

// ---- the file-error alert --------------------------------------------------------------

void Buff::FError(const char *text)
{
    char shortName[sizeof(shortname) + 1];
    memcpy(shortName, shortname, sizeof(shortname));
    shortName[sizeof(shortname)] = 0;

    char message[256];
    snprintf(message, sizeof(message), "%s: %s", shortName, text);
    char title[sizeof(shortName) + 2];
    if (mark != 0)
        snprintf(title, sizeof(title), "%c%s", mark, shortName);
    else
        snprintf(title, sizeof(title), "%s", shortName);
    BAlert *alert = new BAlert(title, message, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                               B_INFO_ALERT);
    alert->Go();
}

// ---- revert ----------------------------------------------------------------------------

int32 Buff::Revert(BLooper *win)
{
    // The file is opened before anything is removed: a file that can no longer be read (deleted,
    // unreadable, now a folder, too large) leaves the text and its history as they are.
    BFile file;
    if (!ref.IsEmpty())
        file.SetTo(&ref, B_READ_ONLY);
    if (ref.IsEmpty() || file.InitCheck() != B_OK || !FitsFile(&file, true)) {
        beep();
        FError("Couldn't open file for reading");
        return 0;
    }
    // The whole file is read before the text is touched, so that a read failing part-way
    // (an I/O error, a file cut short under us) cannot leave the user with neither text.
    std::string contents;
    const DiskStamp read = DiskStamp::OfOpen(file.FileDescriptor());  // as GetFromEnt's
    if (!ReadWhole(&file, &contents)) {
        beep();
        FError("An error occured reading the file");
        return 0;
    }

    PushMarker(20);
    DoMsg(win, "Reverting" B_UTF8_ELLIPSIS, 0);
    int32 keep = Pos(cur);
    Remove(1, Size() - 1);
    size_t taken = 0;
    int32 complete = LoadFrom([&contents, &taken](char *into, size_t size) {
        size_t n = contents.size() - taken < size ? contents.size() - taken : size;
        memcpy(into, contents.data() + taken, n);
        taken += n;
        return (ssize_t)n;
    });
    ReadType();
    if (!complete)
        ref = entry_ref();
    diskwatch.Note(read);
    MoveTo(cur, keep < 1 ? 1 : keep);
    TX(PORT_RELAYOUT, 0, Size());
    DoMsg(win, "Reverted", 0);
    return 1;
}

bool Buff::ReadWhole(BFile *file, std::string *contents)
{
    char chunk[64 * 1024];
    for (;;) {
        ssize_t got = file->Read(chunk, sizeof chunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if ((int64)contents->size() + got > kMaxText - 2)
            return false;
        try {
            contents->append(chunk, (size_t)got);
        } catch (const std::bad_alloc &) {
            return false;  // more than memory allows: the revert is refused, nothing ends
        }
    }
}
