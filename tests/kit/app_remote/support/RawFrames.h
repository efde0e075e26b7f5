#pragma once
// Speaking the wire format directly to a listening peer, as a sender that does not use the kit's
// messenger would: frames made by hand, answers read back.

#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "kit/app/RemoteSocket.h"

namespace test {

// A raw connection to the newest listener of the signature, or -1.
inline int connect_raw(const char *signature)
{
    std::vector<kit_private::RemoteEndpoint> found = kit_private::find_remote_listeners(signature);
    if (found.empty())
        return -1;
    status_t status;
    return kit_private::remote_connect(found[0].path, &status);
}

// A frame header claiming `length` bytes, followed by `body` as it is.
inline std::string raw_frame(const std::string &body, uint32 length)
{
    std::string frame(4, '\0');
    for (int i = 0; i < 4; i++)
        frame[i] = static_cast<char>(length >> (8 * i));
    return frame + body;
}

// A well-made frame around the bytes of a (supposed) message, with the receiver's wait limit.
inline std::string frame_of(const std::string &message, bigtime_t wait = -1)
{
    std::string body(8, '\0');
    for (int i = 0; i < 8; i++)
        body[i] = static_cast<char>(static_cast<uint64>(wait) >> (8 * i));
    body += message;
    return raw_frame(body, static_cast<uint32>(body.size()));
}

inline std::string flat_of(const BMessage &message)
{
    std::vector<char> flat;
    message.Flatten(&flat);
    return std::string(flat.begin(), flat.end());
}

inline std::string frame_of(const BMessage &message, bigtime_t wait = -1)
{
    return frame_of(flat_of(message), wait);
}

// The receiver's answer to a frame: its status, or 1 when the connection closed instead.
inline status_t answer_of(int fd)
{
    unsigned char bytes[4];
    if (kit_private::remote_read_all(fd, bytes, 4) != B_OK)
        return 1;
    return static_cast<status_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32(bytes[3]) << 24);
}

// Little-endian words of the flattened format, for messages built byte by byte.
inline void put_u32(std::string *out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        *out += static_cast<char>(value >> (8 * i));
}

}  // namespace test
