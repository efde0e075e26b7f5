#pragma once
// A text tree of the largest size a position can address, made up on demand instead of stored:
// byte i is a line feed when i is a multiple of kLine, else the letter 'a'. A renderer aimed at a
// document and then given this tree as its root lays out a text of two gigabytes. The lines are a
// megabyte long, so that the text has few enough of them for every line's y to be exact in single
// precision.

#include <algorithm>

#include "store/NTree.h"

class HugeText : public nnode {
public:
    static constexpr int32 kLine = 1 << 20;

    HugeText() : nnode(nullptr), mark(PLACE_LINE_MARK)
    {
        type = 1;
        len = 0x7FFFFFFE;
        lines = (len - 1) / kLine + 1;
    }

    int32 Resize() override { return len; }
    int32 Insert(const char *, int32, int32) override { return 0; }
    int32 Remove(int32, int32) override { return 0; }
    int32 Attach(nplace *, int32) override { return 0; }
    nplace *Resolve(int32, int32) override { return nullptr; }

    int32 Fetch(char *buf, int32 n, int32 from) const override
    {
        int32 copied = 0;
        for (int64 i = std::max<int64>(from, 0); i < (int64)from + n && i < len; i++, copied++)
            buf[i - from] = i % kLine == 0 ? '\n' : 'a';
        return copied;
    }
    // Marks at p with from < p < to.
    int32 Count(int32 kind, int32 from, int32 to) const override
    {
        if (kind != PLACE_LINE_MARK)
            return 0;
        return std::max<int64>(MarksBefore(to) - MarksBefore((int64)from + 1), 0);
    }
    nplace *FindPrev(int32 kind, int32 at) override
    {
        if (kind != PLACE_LINE_MARK || at < 0)
            return nullptr;
        mark.pos = std::min(at, len - 1) / kLine * kLine;
        return &mark;
    }
    nplace *FindNext(int32 kind, int32 from, int32 n) override
    {
        if (kind != PLACE_LINE_MARK || n < 1)
            return nullptr;
        const int64 index = MarksBefore(std::max(from, 0)) + n - 1;  // 0-based index of the mark
        if (index >= lines)
            return nullptr;
        mark.pos = (int32)(index * kLine);
        return &mark;
    }

private:
    // Marks at positions below p.
    int64 MarksBefore(int64 p) const
    {
        p = std::min<int64>(std::max<int64>(p, 0), len);
        return (p + kLine - 1) / kLine;
    }

    nplace mark;
};
