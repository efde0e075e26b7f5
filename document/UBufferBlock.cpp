// Line operations on the selected lines: indent, undent, quote and unquote.

#include "document/UBuffer.h"

#include "messages/Messages.h"
#include "store/NTree.h"

void Buff::IndentiQuote(int32 c, OAction code, int32 &lo, int32 &hi)
{
    int32 start, end;
    if (!Selection(&start, &end)) {
        start = end = Pos(c);
        if (start < 0)
            return;
    }
    // The last line treated starts after the line mark at or before end - 1: a selection ending
    // exactly at a line start includes that line, and a cursor at a line start treats its line.
    nplace *mark = root->FindPrev(PLACE_LINE_MARK, end - 1);
    if (mark == nullptr)
        return;
    const int32 lastLineStart = mark->pos + 1;
    int32 inserted = 0;
    int32 removed = 0;
    int32 lastMark = mark->pos;
    // Lines are treated from the last one up, so an edit never shifts a line still to come.
    while (mark != nullptr) {
        const int32 markPos = mark->pos;
        const int32 q = markPos + 1;
        lastMark = markPos;
        char byte = 0;
        Fetch(&byte, 1, q);
        switch (code) {
        case CMD_INDENT:
        case CMD_QUOTE:
            // A scratch place at q takes the byte in front of every place already there, so a
            // cursor or selection end at the line start ends up after it.
            MoveTo(kScratchPlace, q);
            inserted += AddChar(kScratchPlace, code == CMD_INDENT ? "\t" : ">", 1, 0);
            break;
        case CMD_UNDENT:
            if ((byte == '\t' || byte == ' ') && q < Size() - 1)
                removed += Remove(q, q + 1);
            break;
        case CMD_UNQUOTE:
            if (byte == '>' && q < Size() - 1)
                removed += Remove(q, q + 1);
            break;
        default:
            break;
        }
        // The line holding the start of the range is the last one treated.
        if (markPos < start)
            break;
        mark = markPos > 0 ? root->FindPrev(PLACE_LINE_MARK, markPos - 1) : nullptr;
    }
    MoveTo(kScratchPlace, -1);
    if (lastMark < lo)
        lo = lastMark;
    const int32 top = lastLineStart + inserted;
    if (top > hi)
        hi = top;
    if (inserted > 0 || removed > 0)
        Change(1);
}
