#pragma once
// Message codes that the platform itself delivers or understands (requests to quit, keys, drops,
// the standard editing commands). Codes are four-character constants packed big-endian: '_QRQ' is
// 0x5F515251. The editor's own codes live in the message catalogue (app/Messages.h), which
// includes this header so that every layer sees one definition of each name.

#include "kit/support/SupportDefs.h"

enum : uint32 {
    B_ABOUT_REQUESTED = '_ABR',
    B_QUIT_REQUESTED = '_QRQ',
    B_KEY_DOWN = '_KYD',
    B_MODIFIERS_CHANGED = '_MCH',
    B_SIMPLE_DATA = 'DATA',
    B_REFS_RECEIVED = 'RREF',
    B_CANCEL = '_CNC',
    B_CUT = 'CCUT',
    B_COPY = 'COPY',
    B_PASTE = 'PSTE',
    B_SELECT_ALL = 'SALL',
};
