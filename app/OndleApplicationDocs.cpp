// The document list: making, finding, naming, sorting and dropping documents, and the
// snapshot of the list that the windows' document menus read.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/DocNames.h"
#include "app/OndleApplication.h"
#include "document/BufList.h"
#include "document/UBuffer.h"
#include "kit/storage/Entry.h"
#include "kit/storage/File.h"
#include "store/zr_list.h"
#include "window/OndleWindow.h"

namespace {

// Makes a document, starts its loop and names it with the counter's value.
Buff *StartDoc(const char *format, int32 number, char mark)
{
    Buff *doc = new Buff();
    doc->Run();
    snprintf(doc->name, sizeof doc->name, format, static_cast<int>(number));
    doc->mark = mark;
    MakeShortName(doc->name, doc->shortname);
    return doc;
}

bool Modified(Buff *doc)
{
    return doc->changed != 0;
}

}  // namespace

Buff *OndleApplication::NewBuff()
{
    Buff *doc = StartDoc("Untitled %d", untitled, '!');
    untitled++;
    docs->Add(doc, docs->count);
    return doc;
}

Buff *OndleApplication::NewShell()
{
    Buff *doc = StartDoc("(Shell %d)", shells, '>');
    if (LockLoop(doc)) {
        doc->shell = 1;
        doc->Unlock();
    }
    shells++;
    docs->Add(doc, docs->count);
    return doc;
}

Buff *OndleApplication::FirstShell()
{
    for (int32 i = 0; i < docs->count; i++) {
        Buff *doc = BuffAt(i);
        if (doc->shell)
            return doc;
    }
    return NewShell();
}

Buff *OndleApplication::GetBuff(entry_ref *ref)
{
    if (ref == nullptr || ref->IsEmpty())
        return nullptr;
    for (int32 i = 0; i < docs->count; i++) {
        Buff *doc = BuffAt(i);
        if (!LockLoop(doc))
            continue;
        bool same = doc->ref == *ref;
        doc->Unlock();
        if (same)
            return doc;
    }
    // Only a plain file (or a link to one) is a document: a folder would open read-only too,
    // and opening a named pipe or a device would wait for another program or never end.
    BEntry entry(ref, true);
    if (!entry.IsFile())
        return nullptr;
    BFile file(ref, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return nullptr;
    file.Unset();
    Buff *doc = NewBuff();
    int32 loaded = 0;
    if (LockLoop(doc)) {
        loaded = doc->GetFromEnt(ref);
        doc->retitle = 1;
        doc->Unlock();
    }
    if (!loaded) {
        // Refused by the document (too large, gone meanwhile): it has told the user; an empty
        // untitled document in its place would look like the file.
        docs->RemIndex(docs->IndexOf(doc));
        doc->PostMessage(B_QUIT_REQUESTED);
        return nullptr;
    }
    return doc;
}

Buff *OndleApplication::GetBuff(const char *path)
{
    entry_ref ref;
    if (path != nullptr && get_ref_for_path(path, &ref) == B_OK) {
        BEntry entry(&ref);
        if (entry.Exists())
            return GetBuff(&ref);
    }
    // The path is text from outside: it is an argument, never the format.
    printf("Ondle:<sniff> Couldn't open '%s'\n", path != nullptr ? path : "");
    fflush(stdout);
    return nullptr;
}

Buff *OndleApplication::BuffAt(int32 i)
{
    return static_cast<Buff *>(docs->ItemV(i));
}

int32 OndleApplication::CountItems()
{
    return docs->count;
}

Buff *OndleApplication::Shift(Buff *doc, int32 n)
{
    int32 c = docs->count;
    if (c == 0)
        return nullptr;
    int32 i = docs->IndexOf(doc);
    int32 k = static_cast<int32>(((static_cast<int64>(n) + i) % c + c) % c);
    return BuffAt(k);
}

void OndleApplication::Discard(Buff *doc)
{
    if (doc == nullptr || docs->IndexOf(doc) < 0) {
        printf("discard got bad args\n");
        fflush(stdout);
        return;
    }
    Buff *next = Shift(doc, 1);
    docs->RemIndex(docs->IndexOf(doc));
    if (next == doc)
        next = docs->count > 0 ? BuffAt(0) : NewBuff();
    for (;;) {
        BLooper *shown = nullptr;
        if (LockLoop(doc)) {
            shown = doc->WinAt(0);
            doc->Unlock();
        }
        OndleWindow *win = nullptr;
        for (int32 i = 0; i < wins->count && shown != nullptr; i++) {
            if (static_cast<BLooper *>(WinAt(i)) == shown)
                win = WinAt(i);
        }
        if (win == nullptr)
            break;
        if (!LockLoop(win))
            break;
        CheckTitle(win, next);
        ShowIn(win, next);
        MakePerfect();
        win->Unlock();
        // A window that would not leave the document must not keep this loop going.
        BLooper *after = nullptr;
        if (LockLoop(doc)) {
            after = doc->WinAt(0);
            doc->Unlock();
        }
        if (after == shown)
            break;
    }
    doc->PostMessage(B_QUIT_REQUESTED);
    MakePerfect();
}

void OndleApplication::Sort()
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int32 i = 0; i + 1 < docs->count; i++) {
            Buff *a = BuffAt(i);
            Buff *b = BuffAt(i + 1);
            if (strcmp(a->name, b->name) > 0) {
                docs->SwapWith(b, i);
                docs->SwapWith(a, i + 1);
                swapped = true;
            }
        }
    }
}

void OndleApplication::CheckAlone(Buff *doc)
{
    if (doc == nullptr || !LockLoop(doc))
        return;
    bool alone = true;
    for (int32 i = 0; i < docs->count; i++) {
        Buff *q = BuffAt(i);
        if (q == doc || !LockLoop(q))
            continue;
        if (!doc->ref.IsEmpty() && q->ref == doc->ref) {
            alone = false;
            if (q->alone) {
                q->alone = 0;
                q->retitle = 1;
            }
        }
        q->Unlock();
    }
    if (doc->alone != (alone ? 1 : 0))
        doc->retitle = 1;
    doc->alone = alone ? 1 : 0;
    doc->Unlock();
}

void OndleApplication::SetName(Buff *doc)
{
    if (doc == nullptr || docs->IndexOf(doc) < 0 || !LockLoop(doc))
        return;
    if (doc->retitle) {
        doc->retitle = 0;
        CheckAlone(doc);
        BEntry entry(&doc->ref);
        bool exists = !doc->ref.IsEmpty() && entry.Exists();
        doc->lost = exists ? 0 : 1;
        if (exists)
            snprintf(doc->name, sizeof doc->name, "%s", doc->ref.name.c_str());
        MakeShortName(doc->name, doc->shortname);
        doc->mark = DocMark(doc->shell != 0, doc->lost == 0, Modified(doc), doc->alone != 0);
    }
    doc->Unlock();
}

void OndleApplication::MakePerfect()
{
    for (int32 i = 0; i < docs->count; i++) {
        Buff *doc = BuffAt(i);
        if (!LockLoop(doc))
            continue;
        CheckAlone(doc);
        SetName(doc);
        doc->Unlock();
    }
    Sort();
    for (int32 i = 0; i < wins->count; i++) {
        OndleWindow *win = WinAt(i);
        CheckTitle(win, win->MyBuff());
    }
    DoDocText();
    UpdateJournal();
}

void OndleApplication::DoDocText()
{
    // The labels are read first: nothing else may be locked while the registry is.
    std::vector<std::string> labels;
    for (int32 i = 0; i < docs->count; i++) {
        Buff *doc = BuffAt(i);
        std::string label;
        if (LockLoop(doc)) {
            label.push_back(doc->mark);
            label.append(doc->shortname, strnlen(doc->shortname, kShortNameSize));
            doc->Unlock();
        }
        labels.push_back(label);
    }
    BufList *registry = gb;
    if (registry == nullptr || !registry->Lock())
        return;
    for (int32 i = 0; i < docs->count; i++) {
        registry->SetBuff(i, BuffAt(i));
        registry->SetName(i, labels[static_cast<size_t>(i)].c_str());
    }
    registry->count = docs->count;
    registry->Unlock();
}
