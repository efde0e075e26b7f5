#pragma once
// The document's copy of a registered window record, with the notification its drawing port
// could not take yet. Used only inside the document's own sources; the copies are listed in
// Buff::stats as WinStats pointers (a Record is-a WinStats), guarded by the document's lock.

#include "document/UBuffer.h"

struct Buff::Record : WinStats {
    explicit Record(const WinStats &from) : WinStats(from) {}

    // A notification the port refused because it was full: merged with every later one until the
    // port takes it. pendingCode 0 means none.
    int32 pendingCode = 0;
    int32 pendingLo = 0;
    int32 pendingHi = 0;
    int32 pendingCur = 0;
};
