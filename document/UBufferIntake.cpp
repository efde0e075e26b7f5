// A running command's output on its way into the document: the handover between the reader
// and the inserter (ShellIntake.h), the inserter thread, and the insertion of built blocks.

#include "document/ShellIntake.h"

#include <algorithm>
#include <new>
#include <string>

#include "messages/Messages.h"
#include "document/MemoryBudget.h"
#include "document/ShellRun.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "store/NTree.h"
#include "store/NTreeBlock.h"

namespace {

// Memory is looked at again after this much output: well below what the reserve can absorb.
const int64 kMemoryCheckBytes = int64(4) << 20;

}  // namespace

const char *IntakeText(int32 state)
{
    return state == kIntakeFull ? "Output discarded: the document is full"
                                : "Output discarded: memory is running low";
}

ShellIntake::ShellIntake(ShellRun *owner)
    : run(owner)
{
    for (LeafBlock &block : fBlocks)
        fFree[fFreeCount++] = &block;
}

LeafBlock *ShellIntake::Empty()
{
    std::unique_lock<std::mutex> hold(fLock);
    fChanged.wait(hold, [this] { return fFreeCount > 0; });
    return fFree[--fFreeCount];
}

void ShellIntake::Filled(LeafBlock *block, int32 n)
{
    std::lock_guard<std::mutex> hold(fLock);
    // One word that memory ran short is enough, and keeps the queue within its room.
    if (block == nullptr && fShortQueued)
        return;
    fShortQueued = fShortQueued || block == nullptr;
    fQueue[(fHead + fCount) % (kBlocks + 1)] = IntakeItem{block, n};
    fCount++;
    fChanged.notify_all();
}

void ShellIntake::Unused(LeafBlock *block)
{
    block->Clear();
    std::lock_guard<std::mutex> hold(fLock);
    fFree[fFreeCount++] = block;
    fChanged.notify_all();
}

void ShellIntake::End()
{
    std::lock_guard<std::mutex> hold(fLock);
    fEnded = true;
    fChanged.notify_all();
}

int32 ShellIntake::Take(IntakeItem *out, bool wait)
{
    std::unique_lock<std::mutex> hold(fLock);
    if (wait)
        fChanged.wait(hold, [this] { return fCount > 0 || fEnded; });
    int32 taken = 0;
    while (fCount > 0 && taken < kBatch) {
        if (fQueue[fHead].block == nullptr)
            fShortQueued = false;
        out[taken++] = fQueue[fHead];
        fHead = (fHead + 1) % (kBlocks + 1);
        fCount--;
    }
    return taken;
}

void ShellIntake::Done(LeafBlock *block)
{
    Unused(block);
}

void Buff::IntakeFunc(ShellIntake *intake)
{
    Buff *doc = intake->run->doc;
    int64 sinceCheck = kMemoryCheckBytes;  // memory is looked at before the first insertion
    IntakeItem items[ShellIntake::kBatch];
    for (;;) {
        const int32 count = intake->Take(items, true);
        if (count == 0)
            break;  // the output has ended and everything read is in
        doc->InsertOutput(intake, items, count, sinceCheck);
    }
}

void Buff::InsertOutput(ShellIntake *intake, const IntakeItem *items, int32 count, int64 &sinceCheck)
{
    ShellRun *run = intake->run;
    const int32 before = intake->state.load();
    int32 state = before;
    LeafBlock *blocks[ShellIntake::kBatch];
    int32 built = 0;
    if (state == kIntakeTaking) {
        int64 bytes = 0;
        for (int32 i = 0; i < count; i++) {
            if (items[i].block == nullptr)
                state = kIntakeNoMemory;
            bytes += items[i].n;
        }
        sinceCheck += bytes;
        if (state == kIntakeTaking && sinceCheck >= kMemoryCheckBytes) {
            sinceCheck = 0;
            if (MemoryLeft() < memoryreserve)
                state = kIntakeNoMemory;
        }
    }
    if (state == kIntakeTaking && !run->stopping.load()) {
        // The leaves are made here, without the lock, and fresh memory is faulted in ahead. An
        // allocation that fails must not end the program: the output stops instead.
        try {
            ntree::PrepareLoad();
            for (int32 i = 0; i < count; i++) {
                items[i].block->Build(items[i].n);
                blocks[built++] = items[i].block;
            }

        } catch (const std::bad_alloc &) {
            state = kIntakeNoMemory;
        }
    }
    // Nothing to insert and nothing to tell: the lock is not needed.
    const bool work = state == kIntakeTaking ? built > 0 : before == kIntakeTaking;
    // A document that is going refuses its lock: it is left alone from then on.
    const bool locked = work && !run->stopping.load() && Lock();
    if (locked && !run->stopping.load()) {
        int64 take = 0;
        if (state == kIntakeTaking) {
            for (int32 i = 0; i < built; i++)
                take += blocks[i]->Size();
        }
        const int64 room = int64(shelllimit) - Size();
        if (room < take) {
            take = room > 0 ? room : 0;
            state = kIntakeFull;
        }
        try {
            Capture();
            PushMarker(10);
            if (take > 0)
                AddBlocks(kShellPoint, blocks, built, int32(take));
            if (state != kIntakeTaking) {
                const std::string note = std::string("\n  ") + IntakeText(state) + "\n";
                AddChar(kShellPoint, note.data(), int32(note.size()), 0);
            }
            TX(PORT_RELAYOUT, 0, -1);
        } catch (const std::bad_alloc &) {
            state = kIntakeNoMemory;
        }
    }
    if (locked)
        Unlock();
    for (int32 i = 0; i < count; i++) {
        if (items[i].block != nullptr)
            intake->Done(items[i].block);
    }
    if (state != kIntakeTaking && before == kIntakeTaking) {
        intake->state.store(state);
        if (!run->stopping.load()) {
            // Posted once, without the lock and without waiting for room.
            BMessage message(MSG_STATUS_TEXT);
            message.AddString(FIELD_TEXT, IntakeText(state));
            run->window.SendMessageLater(&message);
        }
    }
}

int32 Buff::AddBlocks(int32 i, LeafBlock *const *blocks, int32 count, int32 take)
{
    if (take <= 0 || count <= 0)
        return 0;
    const int32 p = std::clamp(Pos(i), 1, Size() - 1);
    MoveTo(i, p);
    PushDelete(p, p + take);
    now++;
    int32 done = 0;
    for (int32 k = 0; k < count && done < take; k++) {
        LeafBlock *block = blocks[k];
        const int32 size = block->Size();
        const int32 part = std::min(size, take - done);
        ntree *tree = dynamic_cast<ntree *>(root);
        int32 r = 0;
        if (tree != nullptr && part == size)
            r = Graft(tree, block, p + done);
        else if (tree != nullptr)
            r = tree->Load(block->Bytes(), part, p + done);
        if (r == 0) {
            // Not a tree that takes a graft: byte by byte, as typing would (the record above
            // covers it all the same).
            r = AddCharReal(i, block->Bytes(), part);
        } else {
            Balance(&root);
        }
        done += r;
    }
    Change(1);
    return done;
}
