#pragma once
// Helpers for tests that use several threads: a kit thread running a lambda, joined (with a
// generous limit that fails the test instead of hanging) when it goes out of scope, and the
// limits tests wait with.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "kit/kernel/OS.h"

namespace test {

// A generous bound for events that must happen.
const bigtime_t kPatience = 10 * 1000000;
// How long to watch for something that must not happen.
const bigtime_t kShortWatch = 50 * 1000;

class TestThread {
public:
    template <typename F>
    explicit TestThread(F f, const char *name = "test thread")
        : fBody(std::make_unique<Body<F>>(std::move(f)))
    {
        fThread = spawn_thread(Run, name, B_NORMAL_PRIORITY, fBody.get());
        EXPECT_GE(fThread, 0);
        EXPECT_EQ(resume_thread(fThread), B_OK);
    }
    ~TestThread() { Join(); }
    TestThread(const TestThread &) = delete;
    TestThread &operator=(const TestThread &) = delete;

    void Join()
    {
        if (fThread < 0)
            return;
        status_t exitValue;
        status_t status = wait_for_thread_etc(fThread, kPatience, &exitValue);
        EXPECT_EQ(status, B_OK) << "a test thread did not finish";
        if (status != B_OK)
            abort();  // the thread still uses this frame's variables
        fThread = -1;
    }
    thread_id Id() const { return fThread; }

private:
    struct BodyBase {
        virtual ~BodyBase() = default;
        virtual void Call() = 0;
    };
    template <typename F>
    struct Body : BodyBase {
        explicit Body(F f) : f(std::move(f)) {}
        void Call() override { f(); }
        F f;
    };
    static status_t Run(void *body)
    {
        static_cast<BodyBase *>(body)->Call();
        return B_OK;
    }

    std::unique_ptr<BodyBase> fBody;
    thread_id fThread = -1;
};

}  // namespace test
