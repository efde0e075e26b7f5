// The test query (app/TestQuery.h): each window's title and status bar, each document's size
// and history and the heap, written for a test that drives the program from outside.

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/OndleApplication.h"
#include "app/TestQuery.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "store/NTree.h"
#include "store/zr_list.h"
#include "window/OndleWindow.h"
#include "window/StatusView.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime answers this (not every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

std::string Escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Writes the whole text to a fresh file beside path and moves it over path, so that a reader
// never sees half an answer.
bool WriteWhole(const std::string &path, const std::string &text)
{
    std::string fresh = path + ".new";
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bool whole = done == text.size();
    if (close(fd) != 0)
        whole = false;
    if (!whole || rename(fresh.c_str(), path.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

// The bytes the program's allocator has handed out and not had back: its own count under the
// address sanitizer (whose allocator replaces the C library's), else the C library's over all
// its arenas, small blocks and mapped large ones alike.
int64 LiveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<int64>(__sanitizer_get_current_allocated_bytes());
#else
    struct mallinfo2 info = mallinfo2();
    return static_cast<int64>(info.uordblks + info.hblkhd);
#endif
}

}  // namespace

void AddTreeBytes(const nnode *node, TreeBytes *bytes)
{
    if (node == nullptr)
        return;
    if (node->type == 1) {
        const ntree *inner = static_cast<const ntree *>(node);
        bytes->nodes += sizeof(ntree);
        AddTreeBytes(inner->child[0], bytes);
        AddTreeBytes(inner->child[1], bytes);
        return;
    }
    const ndata *leaf = static_cast<const ndata *>(node);
    bytes->nodes += sizeof(ndata);
    if (leaf->data != nullptr && leaf->max > 0) {
        if (leaf->own)
            bytes->owned += leaf->max;
        else
            bytes->shared += leaf->max;
    }
    if (leaf->places != nullptr) {
        bytes->nodes += sizeof(CList) + static_cast<int64>(leaf->places->count) * sizeof(nplace);
        bytes->owned += static_cast<int64>(leaf->places->max) * static_cast<int64>(sizeof(void *));
    }
}

int64 UndoHistoryBytes(const CList *history)
{
    if (history == nullptr)
        return 0;
    int64 bytes = static_cast<int64>(history->max) * static_cast<int64>(sizeof(void *));
    for (int32 i = 0; i < history->count; i++) {
        const UndoOp *op = static_cast<const UndoOp *>(history->ItemV(i));
        if (op == nullptr)
            continue;
        bytes += sizeof(UndoOp);
        if (op->kind == 1 && op->data != nullptr && op->size > 0)
            bytes += op->size;
    }
    return bytes;
}

std::string FormatQueryAnswer(int64 serial, const std::vector<QueriedWindow> &windows,
                              const std::vector<QueriedDocument> &documents, int64 heap)
{
    std::string out = "query " + std::to_string(serial) + "\n";
    for (const QueriedWindow &w : windows) {
        out += "window " + Escaped(w.title) + "\n";
        out += "status " + Escaped(w.status) + "\n";
        out += "line " + Escaped(w.line) + "\n";
        out += "column " + Escaped(w.column) + "\n";
    }
    for (const QueriedDocument &d : documents) {
        out += "document " + Escaped(d.name) + "\n";
        out += "bytes " + std::to_string(d.bytes) + "\n";
        out += "tree " + std::to_string(d.tree.nodes) + " " + std::to_string(d.tree.owned) + " " +
               std::to_string(d.tree.shared) + "\n";
        out += "undo " + std::to_string(d.undoRecords) + " " + std::to_string(d.undoBytes) + "\n";
    }
    out += "heap " + std::to_string(heap) + "\n";
    return out;
}

void OndleApplication::AnswerQuery(BMessage *message)
{
    const char *path = getenv(kTestQueryEnv);
    if (path == nullptr || path[0] == '\0')
        return;
    int64 serial = 0;
    message->FindInt64(kFieldQuerySerial, &serial);
    std::vector<QueriedWindow> windows;
    for (int32 i = 0; i < CountWins(); i++) {
        OndleWindow *win = WinAt(i);
        if (!LockLoop(win))
            continue;
        QueriedWindow w;
        w.title = win->Title();
        if (win->status != nullptr) {
            w.status = win->status->MessageText();
            w.line = win->status->yPos->Text();
            w.column = win->status->xPos->Text();
        }
        win->Unlock();
        windows.push_back(w);
    }
    std::vector<QueriedDocument> documents;
    for (int32 i = 0; i < CountItems(); i++) {
        Buff *doc = BuffAt(i);
        if (doc == nullptr || !LockLoop(doc))
            continue;
        QueriedDocument d;
        d.name = doc->name;
        // The text lies between the two line ends that every document keeps at its ends.
        d.bytes = doc->Size() > 2 ? doc->Size() - 2 : 0;
        AddTreeBytes(doc->root, &d.tree);
        d.undoRecords = doc->undo != nullptr ? doc->undo->count : 0;
        d.undoBytes = UndoHistoryBytes(doc->undo);
        doc->Unlock();
        documents.push_back(d);
    }
    if (!WriteWhole(path, FormatQueryAnswer(serial, windows, documents, LiveHeapBytes())))
        fprintf(stderr, "ondle: could not write the test query's answer to %s\n", path);
}
