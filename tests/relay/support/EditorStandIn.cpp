/*
 * Copies the fields of each message that reaches the looper into a RelayedKey, appends it to one
 * list under a mutex and wakes whoever waits on it. The two waits, Keys and Clear work on that
 * same list under the same mutex, so a message that came before a wait began still counts, until
 * Clear forgets it. The listener is given the looper, so it starts after the looper and ends
 * before it.
 */
#include "support/EditorStandIn.h"

#include <chrono>
#include <cstdio>

#include "kit/app/Message.h"
#include "kit/app/RemoteListener.h"
#include "messages/Messages.h"
#include "relay/TApp.h"

class EditorStandIn::Recorder : public BLooper {
public:
    Recorder() : BLooper("editor stand-in") {}

    void MessageReceived(BMessage *message) override
    {
        RelayedKey key;
        key.what = message->what;
        message->FindInt32(FIELD_RAW_CHAR, &key.rawChar);
        message->FindInt32(FIELD_KEY, &key.key);
        message->FindInt32(FIELD_KROO_WINDOW, &key.window);
        // The pointer is only borrowed; the assignment below copies the bytes up to the first NUL.
        const char *bytes = nullptr;
        if (message->FindString(FIELD_BYTES, &bytes) == B_OK)
            key.bytes = bytes;
        key.fields = message->CountNames(B_ANY_TYPE);
        type_code t1 = 0, t2 = 0, t3 = 0, t4 = 0;
        key.typesRight = message->GetInfo(FIELD_BYTES, &t1) == B_OK && t1 == B_STRING_TYPE &&
                         message->GetInfo(FIELD_RAW_CHAR, &t2) == B_OK && t2 == B_INT32_TYPE &&
                         message->GetInfo(FIELD_KEY, &t3) == B_OK && t3 == B_INT32_TYPE &&
                         message->GetInfo(FIELD_KROO_WINDOW, &t4) == B_OK && t4 == B_INT32_TYPE;
        std::lock_guard<std::mutex> lock(mutex);
        keys.push_back(key);
        arrived.notify_all();
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<RelayedKey> keys;
};

// The field count and the type check stay out of the comparison, so a test has to look at those
// itself.
bool RelayedKey::operator==(const RelayedKey &other) const
{
    return what == other.what && rawChar == other.rawChar && key == other.key &&
           bytes == other.bytes && window == other.window;
}

std::string Describe(const RelayedKey &key)
{
    char text[160];
    std::string bytes;
    for (unsigned char c : key.bytes) {
        // The longest form is four characters, as byte 27 gives \x1b, plus the terminator.
        char one[8];
        snprintf(one, sizeof one, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
        bytes += one;
    }
    snprintf(text, sizeof text, "{raw_char %d, key %d, bytes \"%s\", window %d, %d fields}",
             key.rawChar, key.key, bytes.c_str(), key.window, key.fields);
    return text;
}

EditorStandIn::EditorStandIn() : fLooper(new Recorder)
{
    fLooper->Run();
    fListener = kit_private::RemoteListener::Start(ONDLE_SIGNATURE, fLooper);
}

EditorStandIn::~EditorStandIn()
{
    fListener.reset();
    // Quit has to be called with the looper locked, and it deletes the looper, which is why no
    // delete follows.
    if (fLooper->Lock())
        fLooper->Quit();
}

bool EditorStandIn::WaitForRawChar(int32 rawChar, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(fLooper->mutex);
    return fLooper->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const RelayedKey &key : fLooper->keys) {
            if (key.rawChar == rawChar)
                return true;
        }
        return false;
    });
}

bool EditorStandIn::WaitForCount(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(fLooper->mutex);
    return fLooper->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return fLooper->keys.size() >= count; });
}

std::vector<RelayedKey> EditorStandIn::Keys()
{
    // A copy, so the caller can go through it while more messages arrive.
    std::lock_guard<std::mutex> lock(fLooper->mutex);
    return fLooper->keys;
}

void EditorStandIn::Clear()
{
    std::lock_guard<std::mutex> lock(fLooper->mutex);
    fLooper->keys.clear();
}
