#pragma once
// A stand-in for the editor: a looper that listens under the editor's application signature
// (in the test's own runtime folder) and records every message the relay sends it.
//
// Threads. Messages arrive on the looper's thread; the test reads the record from its own
// thread, under fMutex, waiting on fArrived.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/app/Looper.h"

class BMessage;
namespace kit_private { class RemoteListener; }

// One relay message as it arrived.
struct RelayedKey {
    uint32 what = 0;
    int32 rawChar = -1;
    int32 key = -1;
    std::string bytes;
    int32 window = -1;
    int32 fields = 0;        // how many fields the message has
    bool typesRight = false; // "bytes" a string, the other three int32

    bool operator==(const RelayedKey &other) const;
};
std::string Describe(const RelayedKey &key);

class EditorStandIn {
public:
    // Listens under the editor's signature; Listening() says whether it could.
    EditorStandIn();
    // Stops listening (connections are closed) and ends the looper.
    ~EditorStandIn();

    bool Listening() const { return fListener != nullptr; }
    // Waits until a message with that raw_char has arrived; false past the deadline.
    bool WaitForRawChar(int32 rawChar, int timeoutMs = 30000);
    // Waits until count messages have arrived in all.
    bool WaitForCount(size_t count, int timeoutMs = 30000);
    std::vector<RelayedKey> Keys();
    void Clear();

private:
    class Recorder;
    Recorder *fLooper;
    std::unique_ptr<kit_private::RemoteListener> fListener;
};
