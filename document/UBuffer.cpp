// Buff: construction, destruction, queries, the transfer buffer and the column functions.

#include "document/UBuffer.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages/Codes.h"
#include "store/NTree.h"
#include "store/zr_list.h"

namespace {

// Documents are numbered from 1 in creation order over the whole process.
std::atomic<int32> sDocuments{0};

std::string DocumentName()
{
    char name[32];
    snprintf(name, sizeof(name), "Document %d", (int)(sDocuments.fetch_add(1) + 1));
    return name;
}

}  // namespace

Buff::Buff()
    : BLooper(DocumentName().c_str(), 10, 100),
      mark(0),
      changed(0),
      retitle(1),
      shell(0),
      alone(1),
      lost(0),
      root(nullptr),
      encoding(ENCODING_HEX),
      xfer(nullptr),
      panel(nullptr),
      cmdline(nullptr),
      xfersize(kXferSize),
      now(0),
      reader(0),
      pid(0),
      execwin(nullptr),
      undo(new CList(100)),
      undopos(0),
      marking(1),
      recording(1),
      threshold(0),
      stats(new CList(16)),
      cur(kCursor),
      curstats(nullptr),
      disk(16),
      redo(16),
      undoing(0)
{
    mime[0] = 0;
    shortname[0] = 0;
    name[0] = 0;
    pipe[0] = pipe[1] = 0;
    for (int32 i = 0; i < kPlaces; i++)
        place[i] = nullptr;

    // The first text: a root holding one seeded leaf, the two sentinel line feeds.
    ntree *top = new ntree();
    top->child[0] = new ndata(top, 1);
    top->Resize();
    root = top;
    MoveTo(kCursor, 1);
    disk.Add(0, 0);  // a new document counts as holding its (empty) file's text
}

Buff::~Buff()
{
    // A command still running is ended first: its reader thread uses this document. Quit has
    // done that already unless the document is deleted without its loop having run.
    StopShell();
    ClosePanel();
    for (int32 i = 0; i < 2; i++) {
        if (pipe[i] != 0)
            close(pipe[i]);
    }
    FreeBuff();
    free(cmdline);

    // Places of the table first: positions are ours to delete, and a mark of the table (the load
    // point) must not be left to the tree, which would delete it behind the table's back.
    for (int32 i = 0; i < kPlaces; i++) {
        if (place[i] != nullptr) {
            place[i]->Detach();
            delete place[i];
            place[i] = nullptr;
        }
    }
    FreeTree(&root);

    FreeHistory(undo);
    delete undo;
    for (int32 i = 0; i < stats->count; i++)
        delete RecordAt(i);
    delete stats;
}

void Buff::Quit()
{
    // The command's reader uses this document: it is stopped while the document is still whole
    // and may still be locked by others, not from the destructor.
    if (Lock()) {
        ending = true;
        Unlock();
    }
    StopShell();
    BLooper::Quit();
}

// ---- queries ---------------------------------------------------------------------------

int32 Buff::Pos(int32 i)
{
    if (i > 256 || i < 0) {
        printf("strange, asking for cursor %d\n", (int)i);
        return -1;
    }
    return place[i] != nullptr ? place[i]->CalcPlace() : -1;
}

int32 Buff::Size()
{
    return root->len;
}

int32 Buff::Now()
{
    return now;
}

int32 Buff::Fetch(char *buffer, int32 n, int32 from)
{
    return root->Fetch(buffer, n, from);
}

int32 Buff::Count(int32 kind, int32 from, int32 to)
{
    return root->Count(kind, from, to);
}

BLooper *Buff::WinAt(int32 i)
{
    WinStats *record = static_cast<WinStats *>(stats->ItemV(i));
    return record != nullptr ? record->win : nullptr;
}

// ---- transfer buffer -------------------------------------------------------------------

void Buff::CheckBuff()
{
    if (xfer == nullptr)
        xfer = static_cast<char *>(malloc(xfersize));
}

void Buff::FreeBuff()
{
    free(xfer);
    xfer = nullptr;
}

// ---- column functions ------------------------------------------------------------------

namespace {

// Columns of one byte: continuation bytes and control bytes take none, a tab four.
inline int32 ByteColumns(unsigned char c)
{
    if ((c & 0xC0) == 0x80)
        return 0;
    if (c == '\t')
        return 4;
    if (c < 32)
        return 0;
    return 1;
}

}  // namespace

int32 UTFWidth(const char *text, int32 n)
{
    if (text == nullptr)
        return 0;
    int32 width = 0;
    for (int32 i = 0; i < n; i++)
        width += ByteColumns(static_cast<unsigned char>(text[i]));
    return width;
}

int32 WidthUTF(const char *text, int32 &budget, int32 count)
{
    int32 i = 0;
    while (budget > 0 && i <= count) {
        budget -= ByteColumns(static_cast<unsigned char>(text[i]));
        i++;
    }
    if (budget > 0)
        return count + 2;
    return i;
}

int32 CountWhite(const char *text, int32 n)
{
    int32 width = 0;
    for (int32 i = 0; i < n; i++) {
        if (text[i] == ' ')
            width += 1;
        else if (text[i] == '\t')
            width += 4;
        else
            break;
    }
    return width;
}
