#pragma once
// Owns a running looper for the length of a test: made and Run at construction; at the end
// locked and quit (Quit deletes it), unless the test quit it itself (Release).

#include <utility>

#include "kit/app/Looper.h"

template <class T>
class RunningLooper {
public:
    template <class... Args>
    explicit RunningLooper(Args &&...args) : fLooper(new T(std::forward<Args>(args)...))
    {
        fLooper->Run();
    }
    ~RunningLooper()
    {
        if (fLooper != nullptr && fLooper->Lock())
            fLooper->Quit();
    }
    RunningLooper(const RunningLooper &) = delete;
    RunningLooper &operator=(const RunningLooper &) = delete;

    T *get() const { return fLooper; }
    T *operator->() const { return fLooper; }
    operator T *() const { return fLooper; }
    // The looper is no longer this helper's to quit (the test quit it, or hands it on).
    T *Release() { return std::exchange(fLooper, nullptr); }

private:
    T *fLooper;
};
