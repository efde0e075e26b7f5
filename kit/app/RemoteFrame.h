#pragma once
// The messages of cross-process frames (internal): what the sender writes and what the receiver
// accepts (the wire itself is described in RemoteSocket.h).
//
// A frame's body is an 8-byte little-endian signed wait limit in microseconds (how long the
// receiver may wait for room in its queue; negative: as long as it allows) followed by the
// flattened message. The receiver decodes in time linear in the frame and bounds what the message
// may cost in memory once unflattened, nested messages included, before it builds anything: a
// frame of millions of one-byte items would otherwise take ten times its size.

#include <vector>

#include "kit/support/SupportDefs.h"

class BMessage;

namespace kit_private {

inline constexpr size_t kRemoteWaitBytes = 8;
// The most a received message may take in memory (an estimate of its items, fields and nested
// messages as they will be held), four times the largest frame.
inline constexpr size_t kMaxRemoteMemory = size_t(64) << 20;
// Messages nest at most this deep in a received frame.
inline constexpr int kMaxRemoteNesting = 16;

// The memory a flattened message will take once unflattened, nested messages counted at every
// level. False for bytes that are not a well-formed message at the top level, for nesting deeper
// than kMaxRemoteNesting, or once the estimate passes `limit` (the walk stops there).
bool remote_memory_estimate(const char *data, size_t size, size_t limit, size_t *estimate);

// The message of a frame body (after the wait limit): B_BAD_DATA for anything malformed, too
// deep or too large in memory (then *message is left empty or unchanged); the pointer fields are
// removed, nested messages included.
status_t decode_remote_message(const char *data, size_t size, BMessage *message);

// The frame body for a message: the wait limit and the message without its pointer fields.
status_t encode_remote_body(const BMessage &message, bigtime_t wait, std::vector<char> *body);

}  // namespace kit_private
