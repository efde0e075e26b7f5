// A looper that ends while other threads lock it or keep messengers to its handlers: lockers
// are refused instead of blocking on a looper that is gone, and a messenger stops naming a
// handler that left.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "kit/app/Handler.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "support/Signal.h"
#include "tests/kit/kernel/support/TestThread.h"

namespace {

using test::Signal;
using test::TestThread;

// A looper whose last message ('quit') can be held by the test, and whose destructor can take a
// while (until `finish`), as a window's does while it stops its drawing thread.
class EndingLooper : public BLooper {
public:
    explicit EndingLooper(bool slowDestructor) : BLooper("ending looper"), fSlow(slowDestructor)
    {
        AddHandler(&handler);
    }
    ~EndingLooper() override
    {
        dying.Fire();
        if (fSlow) {
            EXPECT_TRUE(finish.Wait());
        }
        RemoveHandler(&handler);
    }
    void MessageReceived(BMessage *message) override
    {
        if (message->what == 'quit') {
            handling.Fire();
            EXPECT_TRUE(go.Wait());
            Quit();
        }
    }

    BHandler handler{"inside"};
    Signal handling, go, dying, finish;

private:
    bool fSlow;
};

enum class Via { kLock, kLockLooper, kLockTarget };
enum class Ending {
    kLastMessageWhileWaiting,    // the loop thread quits itself while the waiter waits
    kQuitFromTheHolderWhileWaiting,  // another thread holding the lock calls Quit
    kLockDuringTheDestructor,    // the lock is asked for while the destructor runs
};

const char *name(Via via)
{
    switch (via) {
    case Via::kLock: return "Lock";
    case Via::kLockLooper: return "LockLooper";
    case Via::kLockTarget: return "LockTarget";
    }
    return "?";
}

const char *name(Ending ending)
{
    switch (ending) {
    case Ending::kLastMessageWhileWaiting: return "last message";
    case Ending::kQuitFromTheHolderWhileWaiting: return "Quit by the holder";
    case Ending::kLockDuringTheDestructor: return "during the destructor";
    }
    return "?";
}

TEST(LooperEnding, LockersOfALooperThatGoesAreRefused)
{
    for (Via via : {Via::kLock, Via::kLockLooper, Via::kLockTarget}) {
        for (Ending ending : {Ending::kLastMessageWhileWaiting,
                              Ending::kQuitFromTheHolderWhileWaiting,
                              Ending::kLockDuringTheDestructor}) {
            SCOPED_TRACE(std::string(name(via)) + ", " + name(ending));
            auto *looper = new EndingLooper(ending == Ending::kLockDuringTheDestructor);
            BMessenger messenger(looper);
            BHandler *inside = &looper->handler;
            thread_id loop = looper->Run();
            ASSERT_GE(loop, 0);

            std::atomic<int> result{-1};
            Signal answered;
            auto lock = [&] {
                bool locked = false;
                switch (via) {
                case Via::kLock: locked = looper->Lock(); break;
                case Via::kLockLooper: locked = inside->LockLooper(); break;
                case Via::kLockTarget: locked = messenger.LockTarget(); break;
                }
                result = locked ? 1 : 0;
                answered.Fire();
                if (locked)
                    looper->Unlock();
            };
            std::unique_ptr<TestThread> waiter;
            switch (ending) {
            case Ending::kLastMessageWhileWaiting:
                ASSERT_EQ(looper->PostMessage('quit'), B_OK);
                ASSERT_TRUE(looper->handling.Wait());
                waiter = std::make_unique<TestThread>(lock);
                EXPECT_TRUE(answered.Quiet()) << "got the lock while the loop held it";
                looper->go.Fire();
                break;
            case Ending::kQuitFromTheHolderWhileWaiting:
                ASSERT_TRUE(looper->Lock());
                waiter = std::make_unique<TestThread>(lock);
                EXPECT_TRUE(answered.Quiet()) << "got the lock while this thread held it";
                looper->Quit();  // returns once the looper is deleted
                break;
            case Ending::kLockDuringTheDestructor:
                ASSERT_EQ(looper->PostMessage('quit'), B_OK);
                looper->go.Fire();
                ASSERT_TRUE(looper->dying.Wait());
                // The looper is still there (its destructor waits), but it is going.
                waiter = std::make_unique<TestThread>(lock);
                break;
            }
            EXPECT_TRUE(answered.Wait()) << "a locker stayed blocked on a looper that is going";
            if (ending == Ending::kLockDuringTheDestructor)
                looper->finish.Fire();
            waiter->Join();
            EXPECT_EQ(result.load(), 0) << "a looper that is going was locked";
            status_t exitValue;
            wait_for_thread_etc(loop, test::kPatience, &exitValue);
            EXPECT_FALSE(messenger.IsValid());
            EXPECT_FALSE(messenger.LockTarget());
        }
    }
}

TEST(LooperEnding, AMessengerNoLongerNamesAHandlerThatLeft)
{
    auto *looper = new BLooper("handlers");
    auto *removed = new BHandler("removed");
    auto *deleted = new BHandler("deleted");
    BHandler stays("stays");
    looper->AddHandler(removed);
    looper->AddHandler(deleted);
    looper->AddHandler(&stays);
    BMessenger toRemoved(removed), toDeleted(deleted), toStays(&stays);
    BMessenger toPreferred(nullptr, looper);
    looper->Run();

    ASSERT_TRUE(looper->Lock());
    looper->RemoveHandler(removed);
    delete deleted;  // leaves its looper on the way
    looper->Unlock();

    struct Case {
        const char *what;
        const BMessenger &messenger;
        BHandler *handler;
    };
    const Case cases[] = {
        {"removed", toRemoved, nullptr},
        {"deleted", toDeleted, nullptr},
        {"still attached", toStays, &stays},
        {"preferred handler", toPreferred, looper},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BLooper *found = nullptr;
        EXPECT_EQ(c.messenger.Target(&found), c.handler);
        EXPECT_EQ(found, looper) << "the looper itself is still there";
    }
    // A handler that joins another looper is not reached through the old messenger either.
    auto *other = new BLooper("other");
    other->AddHandler(removed);
    BLooper *found = nullptr;
    EXPECT_EQ(toRemoved.Target(&found), nullptr);
    EXPECT_EQ(found, looper);
    other->RemoveHandler(removed);
    delete other;
    delete removed;

    ASSERT_TRUE(looper->Lock());
    looper->RemoveHandler(&stays);
    looper->Quit();
}

}  // namespace
