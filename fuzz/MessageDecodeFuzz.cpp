// Fuzz target of the message decoder: bytes from another program, taken by BMessage::Unflatten and
// by the messaging listener's decoder. Whatever is accepted must read back the same, and what the
// listener passes on holds no pointer at any depth. A broken promise aborts, so the fuzzer (or the
// corpus replay) reports it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/app/Message.h"
#include "kit/app/RemoteFrame.h"
#include "kit/storage/EntryRef.h"

namespace {

void check(bool holds, const char *promise)
{
    if (!holds) {
        fprintf(stderr, "message decoder: %s\n", promise);
        abort();
    }
}

// Reads every item back through the typed finds, nested messages too; answers whether any
// pointer field is there, at any depth.
bool read_everything(const BMessage &message, int depth)
{
    bool pointers = false;
    const char *name;
    type_code type;
    int32 count;
    for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
        check(count >= 1, "a field has items");
        for (int32 k = 0; k < count; k++) {
            const void *data;
            ssize_t size;
            check(message.FindData(name, type, k, &data, &size) == B_OK, "an item can be found");
            if (type == B_POINTER_TYPE)
                pointers = true;
            if (type == B_STRING_TYPE) {
                const char *text;
                check(message.FindString(name, k, &text) == B_OK &&
                          strlen(text) + 1 == static_cast<size_t>(size),
                      "a string ends with its only NUL");
            } else if (type == B_REF_TYPE) {
                entry_ref ref;
                check(message.FindRef(name, k, &ref) == B_OK, "a ref reads back");
            } else if (type == B_MESSAGE_TYPE && depth < 20) {
                BMessage nested;
                if (message.FindMessage(name, k, &nested) == B_OK)
                    pointers = read_everything(nested, depth + 1) || pointers;
            }
        }
    }
    return pointers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const char *data = reinterpret_cast<const char *>(bytes);

    BMessage message;
    if (message.Unflatten(data, static_cast<ssize_t>(size)) == B_OK) {
        std::vector<char> again;
        check(message.Flatten(&again) == B_OK, "an accepted message flattens");
        check(again.size() == size && memcmp(again.data(), data, size) == 0,
              "an accepted message flattens to the very same bytes");
        read_everything(message, 0);
    } else {
        check(message.IsEmpty() && message.what == 0, "a refused buffer leaves the message alone");
    }

    BMessage received;
    if (kit_private::decode_remote_message(data, size, &received) == B_OK) {
        check(!read_everything(received, 0), "no pointer reaches the receiver, at any depth");
        std::vector<char> flat;
        check(received.Flatten(&flat) == B_OK, "a received message flattens");
        BMessage again;
        check(kit_private::decode_remote_message(flat.data(), flat.size(), &again) == B_OK,
              "a received message decodes again");
        size_t estimate;
        check(kit_private::remote_memory_estimate(data, size, kit_private::kMaxRemoteMemory,
                                                  &estimate),
              "a received message is within the memory cap");
    }
    return 0;
}
