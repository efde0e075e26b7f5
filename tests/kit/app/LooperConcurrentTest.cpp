// BLooper: order and exclusion with many posters, Lock from outside, a handler draining its own
// queue, quitting from any thread, full queues, handlers and messengers, and messages handled in
// the poster's thread when the looper is idle.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/app/Handler.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "support/Signal.h"
#include "tests/kit/kernel/support/TestThread.h"

namespace {

using test::Signal;
using test::TestThread;

// A looper whose handling is a function of the test, and that reports its own deletion.
class TestLooper : public BLooper {
public:
    // The function runs in whichever thread handles a message, and what it captures by reference
    // must outlive the looper. Without a Signal, the deletion goes unreported.
    TestLooper(std::function<void(TestLooper *, BMessage *)> handle, Signal *deleted = nullptr,
               int32 capacity = B_LOOPER_PORT_DEFAULT_CAPACITY)
        : BLooper("test looper", B_NORMAL_PRIORITY, capacity), fHandle(std::move(handle)),
          fDeleted(deleted)
    {
    }
    ~TestLooper() override
    {
        // This runs before the BLooper part is destroyed, so the signal says that deletion has
        // begun, not that it is over.
        if (fDeleted != nullptr)
            fDeleted->Fire();
    }
    void MessageReceived(BMessage *message) override { fHandle(this, message); }
    bool QuitRequested() override { return allowQuit.load(); }

    // Atomic because a test's thread may change it while the loop reads it.
    std::atomic<bool> allowQuit{true};

private:
    std::function<void(TestLooper *, BMessage *)> fHandle;
    Signal *fDeleted;
};

// Ends a running looper from the test's thread (Quit waits until it has deleted itself).
void quit(BLooper *looper)
{
    // Taking the lock first waits for a handler that is still running. The pointer must not be
    // used after Quit.
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(LooperTest, ManyPostersEachArriveInOrderAndOneAtATime)
{
    // Posting only, and handing messages in from the poster's own thread whenever the looper is
    // idle (posting otherwise): either way, whoever handles them.
    for (bool whenIdle : {false, true}) {
        SCOPED_TRACE(whenIdle ? "handled when idle" : "posted");
        // 4 posters with 500 messages each send 2000 through a queue of 16.
        const int kPosters = 4, kEach = 500;
        // One list per poster, since order is promised within a poster but not between posters.
        // The looper's lock guards the lists, so they have no mutex.
        std::vector<std::vector<int32>> seen(kPosters);
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> here{0};
        Signal done;
        auto *looper = new TestLooper(
            [&](TestLooper *self, BMessage *m) {
                // fetch_add gives the value from before the addition, so anything but 0 means that
                // another call is still inside.
                if (inside.fetch_add(1) != 0)
                    overlaps++;
                EXPECT_TRUE(self->IsLocked()) << "handling must happen under the looper's lock";
                EXPECT_EQ(self->CurrentMessage(), m);
                int32 poster = -1, seq = -1;
                if (m->what == 'item' && m->FindInt32("poster", &poster) == B_OK &&
                    m->FindInt32("seq", &seq) == B_OK)
                    seen[poster].push_back(seq);
                inside--;
                if (m->what == 'done')
                    done.Fire();
            },
            nullptr, 16);  // a small queue, so that posters also wait for room
        ASSERT_GE(looper->Run(), 0);
        {
            // This block destroys the poster threads before 'done' is posted; the size checks
            // below rely on every poster having finished by then.
            std::vector<std::unique_ptr<TestThread>> posters;
            for (int p = 0; p < kPosters; p++) {
                // The poster number is captured by value because the loop goes on changing p; the
                // other variables are shared by reference.
                posters.push_back(std::make_unique<TestThread>([&, p] {
                    BMessage m('item');
                    m.AddInt32("poster", p);
                    m.AddInt32("seq", 0);
                    for (int32 i = 0; i < kEach; i++) {
                        // One message object serves all 500 sends. That works because a sent
                        // message is a copy, so changing seq here leaves the queued ones alone.
                        m.ReplaceInt32("seq", i);
                        // A refusal falls back to posting, so each message takes exactly one of
                        // the two ways. Order holds because HandleIfIdle refuses while earlier
                        // messages are queued.
                        if (whenIdle && looper->HandleIfIdle(&m))
                            here++;
                        else
                            EXPECT_EQ(looper->PostMessage(&m), B_OK);
                    }
                }));
            }
        }
        // Queued behind everything the posters sent, so its arrival means that their messages have
        // been handled.
        looper->PostMessage('done');
        ASSERT_TRUE(done.Wait());
        EXPECT_EQ(overlaps.load(), 0);
        if (whenIdle) {
            EXPECT_GT(here.load(), 0) << "no message was ever handled in its poster's thread";
        }
        // The lists are written under this lock, so it is taken before they are read, and Quit
        // then gives it up.
        ASSERT_TRUE(looper->Lock());
        for (int p = 0; p < kPosters; p++) {
            ASSERT_EQ(seen[p].size(), size_t(kEach)) << "poster " << p;
            for (int32 i = 0; i < kEach; i++)
                ASSERT_EQ(seen[p][i], i) << "poster " << p << " out of order";
        }
        looper->Quit();
    }
}

TEST(LooperTest, OnlyTheMessageBeingHandledCountsAsDelivered)
{
    Signal done;
    // Each flag starts as the opposite of what is expected below, so a branch that did not run
    // would fail the test.
    bool delivered = false, copyDelivered = true, assignedDelivered = true,
         unflattenedDelivered = true;
    auto *looper = new TestLooper([&](TestLooper *, BMessage *m) {
        if (m->what == 'asgn') {
            delivered = m->WasDelivered();
            BMessage copy(*m);
            copyDelivered = copy.WasDelivered();
            // A delivered message given new contents is a new message as well.
            *m = BMessage('new ');
            assignedDelivered = m->WasDelivered();
        } else if (m->what == 'unfl') {
            // This message was not posted, so the bytes come from an undelivered one and must
            // overwrite the delivered state of m.
            BMessage fresh('frsh');
            std::vector<char> bytes;
            EXPECT_EQ(fresh.Flatten(&bytes), B_OK);
            EXPECT_EQ(m->Unflatten(bytes.data(), bytes.size()), B_OK);
            unflattenedDelivered = m->WasDelivered();
            done.Fire();
        }
    });
    looper->Run();
    // Posted as an object, not just a code, so that its own state can be looked at afterwards.
    BMessage posted('asgn');
    ASSERT_EQ(looper->PostMessage(&posted), B_OK);
    ASSERT_EQ(looper->PostMessage('unfl'), B_OK);
    ASSERT_TRUE(done.Wait());
    ASSERT_TRUE(looper->Lock());
    EXPECT_TRUE(delivered);
    EXPECT_FALSE(copyDelivered);
    EXPECT_FALSE(assignedDelivered);
    EXPECT_FALSE(unflattenedDelivered);
    EXPECT_FALSE(posted.WasDelivered()) << "the poster's own message is not the one delivered";
    looper->Quit();
}

TEST(LooperTest, LockFromAnotherThreadWaitsForTheHandlerAndKeepsTheNextOut)
{
    // These signals fix the order: 'slow' is entered, the outsider waits, 'slow' is released, the
    // outsider gets the lock, and 'next' runs after it unlocks.
    Signal entered, release, nextRan, locked, unlock;
    auto *looper = new TestLooper([&](TestLooper *, BMessage *m) {
        if (m->what == 'slow') {
            entered.Fire();
            EXPECT_TRUE(release.Wait());
        } else if (m->what == 'next') {
            nextRan.Fire();
        }
    });
    looper->Run();
    looper->PostMessage('slow');
    // Queued while 'slow' still comes first, so the loop has work waiting when the outsider gets
    // the lock.
    looper->PostMessage('next');
    ASSERT_TRUE(entered.Wait());
    TestThread outsider([&] {
        // Blocks until the handler of 'slow' has returned, because handling holds the looper's
        // lock.
        ASSERT_TRUE(looper->Lock());
        locked.Fire();
        EXPECT_TRUE(unlock.Wait());
        looper->Unlock();
    });
    EXPECT_TRUE(locked.Quiet()) << "Lock got in while a message was being handled";
    release.Fire();
    ASSERT_TRUE(locked.Wait());
    EXPECT_TRUE(nextRan.Quiet()) << "the loop handled a message while another thread held the lock";
    unlock.Fire();
    EXPECT_TRUE(nextRan.Wait());
    // The outsider uses the looper, so it must have ended before the looper is deleted.
    outsider.Join();
    quit(looper);
}

TEST(LooperTest, AHandlerDrainingItsQueueSeesEveryPendingMessageInOrder)
{
    const int32 kPending = 50;
    Signal entered, release, drained, later;
    std::vector<int32> drainedSeqs;
    int32 countAtStart = -1;
    int32 secondSeq = -1;
    bool lookupsPastTheQueueFail = false;
    auto *looper = new TestLooper([&](TestLooper *self, BMessage *m) {
        // Holds the loop inside this handler until all the items have been posted, which makes the
        // count below exact.
        if (m->what == 'gate') {
            entered.Fire();
            EXPECT_TRUE(release.Wait());
            // Handle the current message, then take the rest from the queue, as a document does.
            BMessageQueue *queue = self->MessageQueue();
            // 'gate' has already left the queue, so this counts the 50 items and not the message
            // being handled.
            countAtStart = queue->CountMessages();
            // Indexes start at 0, so index 1 finds the item whose seq is 1.
            if (BMessage *second = queue->FindMessage('item', 1))
                second->FindInt32("seq", &secondSeq);
            // The valid indexes run from 0 to 49, so 50 and -1 must find nothing, with or without
            // a code, and neither may a code that is not queued.
            lookupsPastTheQueueFail = queue->FindMessage('item', kPending) == nullptr &&
                                      queue->FindMessage('item', -1) == nullptr &&
                                      queue->FindMessage('none', 0) == nullptr &&
                                      queue->FindMessage(kPending) == nullptr &&
                                      queue->FindMessage(int32(-1)) == nullptr;
            // Index 0 is asked for each time, since removing the first message moves the next one
            // up.
            while (BMessage *next = queue->FindMessage(int32(0))) {
                int32 seq = -1;
                next->FindInt32("seq", &seq);
                drainedSeqs.push_back(seq);
                // Removal hands the message to the caller without freeing it. It has to leave the
                // queue before the delete, or the queue would keep a dangling pointer.
                queue->RemoveMessage(next);
                delete next;
            }
            EXPECT_TRUE(queue->IsEmpty());
            drained.Fire();
        } else if (m->what == 'late') {
            later.Fire();
        } else {
            // Reached if the loop still handled an item that the drain had taken out.
            ADD_FAILURE() << "a drained message was handled again";
        }
    });
    looper->Run();
    looper->PostMessage('gate');
    ASSERT_TRUE(entered.Wait());
    // The loop is held in 'gate' and makes no room, so all 50 must fit in the default queue.
    for (int32 i = 0; i < kPending; i++) {
        BMessage item('item');
        item.AddInt32("seq", i);
        ASSERT_EQ(looper->PostMessage(&item), B_OK);
    }
    release.Fire();
    ASSERT_TRUE(drained.Wait());
    looper->PostMessage('late');
    EXPECT_TRUE(later.Wait()) << "the loop must go on after a drain";
    // The handler wrote these variables in the loop's thread; they are read here under the lock.
    ASSERT_TRUE(looper->Lock());
    EXPECT_EQ(countAtStart, kPending);
    EXPECT_EQ(secondSeq, 1) << "FindMessage(what, 1) is the second of that code";
    EXPECT_TRUE(lookupsPastTheQueueFail);
    ASSERT_EQ(drainedSeqs.size(), size_t(kPending));
    for (int32 i = 0; i < kPending; i++)
        EXPECT_EQ(drainedSeqs[i], i);
    looper->Quit();
}

TEST(LooperTest, QuitFromAnotherThreadEndsTheLoopAndFreesEverything)
{
    Signal entered, release, deleted;
    std::atomic<int> handled{0};
    auto *looper = new TestLooper(
        [&](TestLooper *, BMessage *m) {
            handled++;
            if (m->what == 'busy') {
                entered.Fire();
                EXPECT_TRUE(release.Wait());
            }
        },
        &deleted);
    looper->Run();
    looper->PostMessage('busy');
    ASSERT_TRUE(entered.Wait());
    // Messages still queued when the looper goes are freed (AddressSanitizer checks).
    for (int i = 0; i < 100; i++) {
        BMessage m('left');
        m.AddString("payload", std::string(100, 'x'));
        looper->PostMessage(&m);
    }
    // Made while the looper is alive and used after it is gone, to see that the messenger notices.
    BMessenger messenger(looper);
    std::atomic<bool> quitReturned{false};
    TestThread quitter([&] {
        // Called without the lock and from outside, so it has to wait for the handler of 'busy'.
        looper->Quit();
        // Becomes true only once Quit has returned, which the check before the release shows has
        // not happened yet.
        quitReturned = true;
    });
    EXPECT_TRUE(deleted.Quiet()) << "the looper went while its handler was running";
    EXPECT_FALSE(quitReturned.load());
    release.Fire();
    quitter.Join();
    EXPECT_TRUE(quitReturned.load());
    EXPECT_TRUE(deleted.Wait()) << "Quit returned before the looper was deleted";
    // The one is 'busy'; the 100 'left' messages were dropped with the queue.
    EXPECT_EQ(handled.load(), 1) << "messages after Quit must not be handled";
    EXPECT_FALSE(messenger.IsValid());
    BMessage late('late');
    EXPECT_EQ(messenger.SendMessage(&late), B_BAD_PORT_ID);
}

TEST(LooperTest, QuitFromTheLoopThreadAndQuitRequested)
{
    Signal deleted, answered;
    auto *looper = new TestLooper(
        [&](TestLooper *self, BMessage *m) {
            if (m->what == 'ping')
                answered.Fire();
            // In the loop's own thread Quit cannot wait for the loop to end, so the looper goes
            // after this handler returns.
            if (m->what == 'stop')
                self->Quit();
        },
        &deleted);
    // Set before Run, so the first request is sure to be refused.
    looper->allowQuit = false;
    looper->Run();
    BMessenger messenger(nullptr, looper);
    ASSERT_TRUE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
    // Queued behind the quit request, so an answer shows that the loop outlived the refusal.
    EXPECT_EQ(messenger.SendMessage('ping'), B_OK);
    EXPECT_TRUE(answered.Wait()) << "a refused B_QUIT_REQUESTED must leave the loop running";
    EXPECT_TRUE(deleted.Quiet());
    EXPECT_EQ(messenger.SendMessage('stop'), B_OK);
    EXPECT_TRUE(deleted.Wait());
    EXPECT_FALSE(messenger.IsValid());

    Signal deleted2;
    // allowQuit keeps its default of true here, so the request ends this looper without any call
    // of Quit by the test.
    auto *second = new TestLooper([](TestLooper *, BMessage *) {}, &deleted2);
    second->Run();
    second->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(deleted2.Wait()) << "an accepted B_QUIT_REQUESTED ends the looper";
}

TEST(LooperTest, ALooperThatNeverRanGoesAtQuitWithItsMessages)
{
    Signal deleted;
    auto *looper = new TestLooper([](TestLooper *, BMessage *) {}, &deleted);
    BMessage m('wait');
    m.AddString("text", "queued, never handled");
    looper->PostMessage(&m);
    looper->PostMessage('more');
    EXPECT_EQ(looper->MessageQueue()->CountMessages(), 2);
    // There is no loop thread to do the deletion, so Quit does it, together with the two queued
    // messages.
    looper->Quit();
    EXPECT_TRUE(deleted.Wait());

    auto *direct = new TestLooper([](TestLooper *, BMessage *) {});
    direct->PostMessage(&m);
    // Run was not called, so no loop thread uses the object and it can be deleted directly; the
    // queued copy of m goes with it.
    delete direct;
}

TEST(LooperTest, AFullQueueMakesAPosterWaitButNeverTheLoopItself)
{
    Signal entered, release, posted, selfPosted;
    std::atomic<int> handled{0};
    auto *looper = new TestLooper(
        [&](TestLooper *self, BMessage *m) {
            handled++;
            if (m->what == 'gate') {
                entered.Fire();
                EXPECT_TRUE(release.Wait());
                // The loop posting to its own full queue must not wait for itself.
                EXPECT_EQ(self->PostMessage('self'), B_OK);
                selfPosted.Fire();
            }
        },
        nullptr, 2);
    looper->Run();
    looper->PostMessage('gate');
    // Once the handler has been entered, 'gate' no longer takes a place in the queue, so the two
    // 'fill' messages fill its capacity of 2 exactly.
    ASSERT_TRUE(entered.Wait());
    looper->PostMessage('fill');
    looper->PostMessage('fill');
    BMessenger messenger(nullptr, looper);
    BMessage probe('prob');
    // A timeout of 0 does not wait and gives B_WOULD_BLOCK; the next line waits 1000 microseconds
    // and gives B_TIMED_OUT.
    EXPECT_EQ(messenger.SendMessage(&probe, nullptr, 0), B_WOULD_BLOCK);
    EXPECT_EQ(messenger.SendMessage(&probe, nullptr, 1000), B_TIMED_OUT);
    TestThread poster([&] {
        // PostMessage has no timeout, so this call stays blocked until the loop takes a message
        // out.
        EXPECT_EQ(looper->PostMessage('over'), B_OK);
        posted.Fire();
    });
    EXPECT_TRUE(posted.Quiet()) << "a post to a full queue went through";
    release.Fire();
    // The queue held two messages when the loop posted 'self', so that post went in beyond the
    // capacity.
    EXPECT_TRUE(selfPosted.Wait());
    EXPECT_TRUE(posted.Wait());
    poster.Join();

    // A thread holding the lock does not wait either (the loop could not make room).
    ASSERT_TRUE(looper->Lock());
    // Five posts exceed the capacity of 2, and the loop cannot handle any of them while this
    // thread has the lock.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(looper->PostMessage('lock'), B_OK);
    looper->Unlock();
    quit(looper);
}

TEST(LooperTest, MessagesForHandlers)
{
    struct Recorder : BHandler {
        explicit Recorder(const char *name) : BHandler(name) {}
        void MessageReceived(BMessage *m) override { received.push_back(m->what); }
        std::vector<uint32> received;
    };
    // The stranger is not added to any looper, which makes it the wrong target in the checks
    // below.
    Recorder first("first"), second("second"), stranger("stranger");
    Signal done;
    BMessage *detached = nullptr;
    std::vector<uint32> toLooper;
    auto *looper = new TestLooper([&](TestLooper *self, BMessage *m) {
        toLooper.push_back(m->what);
        // Detaching takes the message away from the looper, which then does not free it after
        // handling; the test keeps the pointer.
        if (m->what == 'dtch')
            detached = self->DetachCurrentMessage();
        if (m->what == 'done')
            done.Fire();
    });
    // The looper is not running yet, so everything posted before Run stays queued and the handlers
    // can be changed without a race.
    looper->AddHandler(&first);
    looper->AddHandler(&second);
    EXPECT_EQ(first.Looper(), looper);
    EXPECT_EQ(looper->CountHandlers(), 3);  // the looper is its own first handler
    EXPECT_EQ(looper->PostMessage('one', &first), B_OK);
    EXPECT_EQ(looper->PostMessage('two', &second), B_OK);
    EXPECT_EQ(looper->PostMessage('gone', &second), B_OK);
    // The target is checked when the message is posted: a handler of another looper, or of none,
    // is refused at once.
    EXPECT_EQ(looper->PostMessage('xxxx', &stranger), B_MISMATCHED_VALUES);
    BMessenger toFirst(&first);
    EXPECT_EQ(toFirst.SendMessage('msgr'), B_OK);
    status_t result = B_OK;
    // The third argument carries the error out, since a constructor has no return value.
    BMessenger bad(&stranger, nullptr, &result);
    EXPECT_EQ(result, B_MISMATCHED_VALUES);
    EXPECT_FALSE(bad.IsValid());
    // With handler NULL, a message goes to the preferred handler of the time it is handled;
    // the short form of PostMessage is for the looper itself.
    looper->SetPreferredHandler(&stranger);
    EXPECT_EQ(looper->PreferredHandler(), nullptr) << "a handler of no looper became preferred";
    looper->SetPreferredHandler(&first);
    EXPECT_EQ(looper->PreferredHandler(), &first);
    EXPECT_EQ(looper->PostMessage('pref', nullptr), B_OK);
    looper->PostMessage('dtch');
    BMessage tried('tryp');
    EXPECT_EQ(looper->TryPostMessage(&tried), B_OK);  // to the looper, like the short form
    // A message queued for a handler that leaves before it is handled is dropped.
    looper->RemoveHandler(&second);
    looper->PostMessage('done');
    looper->Run();
    ASSERT_TRUE(done.Wait());
    ASSERT_TRUE(looper->Lock());
    // 'one' named this handler, 'msgr' came through its messenger, and 'pref' reached it as the
    // preferred handler.
    EXPECT_EQ(first.received, (std::vector<uint32>{'one', 'msgr', 'pref'}));
    // 'two' and 'gone' were accepted while the handler was there, but it left before Run started.
    EXPECT_TRUE(second.received.empty());
    // Both short forms reach the looper itself even though a preferred handler is set.
    EXPECT_EQ(toLooper, (std::vector<uint32>{'dtch', 'tryp', 'done'}));
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->what, uint32('dtch'));
    delete detached;  // the caller owns a detached message
    // The first removal succeeds and clears the preferred handler; the second finds nothing to
    // remove.
    EXPECT_TRUE(looper->RemoveHandler(&first));
    EXPECT_EQ(looper->PreferredHandler(), nullptr) << "a removed handler stayed preferred";
    EXPECT_FALSE(looper->RemoveHandler(&first));
    EXPECT_FALSE(looper->RemoveHandler(looper)) << "the looper is always its own handler";
    looper->Quit();
}

TEST(LooperTest, LockTargetWaitsForTheLockOrItsTimeout)
{
    auto *looper = new TestLooper([](TestLooper *, BMessage *) {});
    looper->Run();
    BMessenger messenger(looper);
    // A messenger without a target fails with B_BAD_VALUE, unlike one whose looper has gone, which
    // gives B_BAD_PORT_ID.
    EXPECT_EQ(BMessenger().LockTargetWithTimeout(0), B_BAD_VALUE);
    // A timeout just short of infinite must not wrap into one already passed.
    for (bigtime_t timeout : {test::kPatience, B_INFINITE_TIMEOUT - 1}) {
        SCOPED_TRACE(timeout);
        ASSERT_TRUE(looper->Lock());
        Signal done;
        status_t result = B_ERROR;
        TestThread locker([&] {
            // Runs while the test's thread holds the lock, so it has to wait and then succeed when
            // the lock is let go.
            result = messenger.LockTargetWithTimeout(timeout);
            done.Fire();
            // On success the lock belongs to the thread that made the call, so this same thread
            // has to give it back.
            if (result == B_OK)
                looper->Unlock();
        });
        EXPECT_TRUE(done.Quiet()) << "got the lock (or gave up) while this thread held it";
        looper->Unlock();
        EXPECT_TRUE(done.Wait());
        // The locker may still be unlocking after it fires done; joining it ends its use of the
        // looper and of these local variables.
        locker.Join();
        EXPECT_EQ(result, B_OK);
    }
    ASSERT_TRUE(looper->Lock());
    status_t shortWait = B_ERROR, noWait = B_ERROR;
    // Another thread is needed, because a looper's lock nests and the holder would get it again at
    // once.
    TestThread impatient([&] {
        shortWait = messenger.LockTargetWithTimeout(1000);
        noWait = messenger.LockTargetWithTimeout(0);
    });
    impatient.Join();
    EXPECT_EQ(shortWait, B_TIMED_OUT);
    EXPECT_EQ(noWait, B_WOULD_BLOCK);
    // Uses the lock taken before the two short attempts, which is still held.
    looper->Quit();
}

TEST(LooperTest, AMessengerNamesItsTargetUntilTheLooperQuits)
{
    struct Recorder : BHandler {
        Recorder() : BHandler("recorder") {}
        void MessageReceived(BMessage *m) override { received.push_back(m->what); }
        std::vector<uint32> received;
    };
    // The first joins the looper below; loose stays without one.
    Recorder handler, loose;
    Signal quitting, deleted;
    bool validWhileQuitting = true;
    // Filled in before Run, because the handler of 'quit' reads it in the loop's thread.
    BMessenger *toSelf = nullptr;
    auto *looper = new TestLooper(
        [&](TestLooper *self, BMessage *m) {
            if (m->what == 'quit') {
                self->Quit();  // from the loop's thread: the loop ends after this message
                // The looper still exists here, since the loop is inside this very handler, yet
                // its messenger must already be invalid.
                validWhileQuitting = toSelf->IsValid();
                quitting.Fire();
            }
        },
        &deleted);
    auto *other = new TestLooper([](TestLooper *, BMessage *) {});
    looper->AddHandler(&handler);

    status_t result = B_ERROR;
    BMessenger toHandler(&handler, looper, &result);
    EXPECT_EQ(result, B_OK);
    BMessenger toLooper(looper);
    toSelf = &toLooper;
    // The same result variable is passed to each constructor, which overwrites it, so it is
    // checked straight after each one.
    BMessenger wrongLooper(&handler, other, &result);
    EXPECT_EQ(result, B_MISMATCHED_VALUES) << "a handler named with a looper it is not in";
    EXPECT_FALSE(wrongLooper.IsValid());
    BMessenger homeless(&loose, nullptr, &result);
    EXPECT_EQ(result, B_MISMATCHED_VALUES);
    BMessenger nothing(nullptr, nullptr, &result);
    EXPECT_EQ(result, B_BAD_VALUE);
    EXPECT_FALSE(nothing.IsValid());

    BLooper *found = nullptr;
    // Target returns the handler and writes its looper through the pointer.
    EXPECT_EQ(toHandler.Target(&found), &handler);
    EXPECT_EQ(found, looper);
    // For a messenger to a looper the target is the looper itself, and the caller may pass null if
    // it does not want the second answer.
    EXPECT_EQ(toLooper.Target(nullptr), looper);
    EXPECT_EQ(nothing.Target(&found), nullptr);
    // found held the looper from the earlier call, so this shows that a failed lookup resets it.
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(toHandler == BMessenger(toHandler));
    EXPECT_FALSE(toHandler == toLooper) << "the handler and its looper are different targets";
    EXPECT_FALSE(toLooper == BMessenger(other));

    // The id is kept because the looper cannot be asked for its thread once it is deleted.
    thread_id loop = looper->Run();
    ASSERT_GE(loop, 0);
    EXPECT_EQ(toHandler.SendMessage('hndl'), B_OK);
    EXPECT_EQ(toLooper.SendMessage('quit'), B_OK);
    ASSERT_TRUE(quitting.Wait());
    EXPECT_FALSE(validWhileQuitting) << "a quitting looper takes no more messages";
    ASSERT_TRUE(deleted.Wait());
    // The deletion has begun; it is over when the loop's thread has ended.
    status_t exitValue;
    ASSERT_EQ(wait_for_thread_etc(loop, test::kPatience, &exitValue), B_OK);
    EXPECT_EQ(handler.received, std::vector<uint32>{'hndl'});
    EXPECT_FALSE(toLooper.IsValid());
    EXPECT_EQ(toHandler.Target(&found), nullptr);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(toLooper.SendMessage('late'), B_BAD_PORT_ID);
    // A looper that has gone is reported as such even with a timeout of 0, not as B_WOULD_BLOCK.
    EXPECT_EQ(toLooper.LockTargetWithTimeout(0), B_BAD_PORT_ID);
    // This looper was not run, so Quit deletes it in the calling thread.
    quit(other);
}

TEST(LooperTest, LooperForThreadFindsTheRunningLoop)
{
    Signal answered;
    BLooper *seen = nullptr;
    auto *looper = new TestLooper([&](TestLooper *, BMessage *) {
        // Asked from inside the handler, the loop's own thread must lead back to the looper.
        seen = BLooper::LooperForThread(find_thread(nullptr));
        answered.Fire();
    });
    thread_id thread = looper->Run();
    EXPECT_EQ(looper->Thread(), thread);
    // A second Run is refused with an error and leaves the running loop as it is.
    EXPECT_EQ(looper->Run(), B_ALREADY_RUNNING);
    looper->PostMessage('who?');
    ASSERT_TRUE(answered.Wait());
    // The test's thread runs no loop, so the lookup finds nothing for it.
    EXPECT_EQ(BLooper::LooperForThread(find_thread(nullptr)), nullptr);
    looper->Lock();
    EXPECT_EQ(seen, looper);
    looper->Quit();
}

TEST(LooperTest, PostersRacingAQuitNeverCrashOrLeak)
{
    // Many rounds of posters hammering a looper while another thread quits it.
    for (int round = 0; round < 20; round++) {
        Signal deleted;
        // A queue of 4 fills quickly with three posters, so Quit can also meet posters that are
        // waiting for room.
        auto *looper = new TestLooper([](TestLooper *, BMessage *) {}, &deleted, 4);
        looper->Run();
        BMessenger messenger(nullptr, looper);
        std::atomic<bool> stop{false};
        {
            std::vector<std::unique_ptr<TestThread>> posters;
            for (int p = 0; p < 3; p++) {
                posters.push_back(std::make_unique<TestThread>([&] {
                    BMessage m('spam');
                    m.AddString("text", "payload");
                    // Ends in two ways: the send fails because the looper is quitting, or stop is
                    // set after the quitter has finished.
                    while (!stop.load() && messenger.SendMessage(&m) == B_OK) {
                    }
                }));
            }
            // Quits without taking the lock first, in competition with the posters' sends.
            TestThread quitter([&] { looper->Quit(); });
            quitter.Join();
            stop = true;
        }
        // The poster threads were destroyed with the block above; the messenger outlives the
        // looper and must now be invalid.
        EXPECT_TRUE(deleted.Wait());
        EXPECT_FALSE(messenger.IsValid());
    }
}

// What the handler saw of one message handled through HandleIfIdle or the loop.
struct Seen {
    uint32 what = 0;
    thread_id thread = -1;
    bool lockedByHandler = false;
    bool current = false;
};

TEST(LooperTest, HandleIfIdleHandlesInTheCallersThreadOnlyWhenNothingWaits)
{
    // Handlers run in the loop's thread or in the caller's, and take reads the list without the
    // looper's lock, so the list needs its own.
    std::mutex lock;
    std::vector<Seen> seen;
    Signal handled;
    auto *looper = new TestLooper([&](TestLooper *self, BMessage *m) {
        Seen s;
        s.what = m->what;
        s.thread = find_thread(nullptr);
        // Compares the lock's holder with the thread running the handler, which shows whose lock
        // the message is handled under.
        s.lockedByHandler = self->LockingThread() == s.thread;
        s.current = self->CurrentMessage() == m;
        if (s.what == 'dtch')
            delete self->DetachCurrentMessage();  // the looper must not free it again
        if (s.what == 'innr') {
            // From inside a handler the looper is busy with this very message.
            BMessage inner('nevr');
            EXPECT_FALSE(self->HandleIfIdle(&inner));
        }
        std::lock_guard<std::mutex> hold(lock);
        // Added before handled fires, so the entry for 'last' is in the list when the test wakes
        // up.
        seen.push_back(s);
        if (s.what == 'last')
            handled.Fire();
    });
    // Returns what has been recorded so far and leaves the list empty, so each stage sees its own
    // messages alone.
    auto take = [&] {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<Seen> out;
        out.swap(seen);
        return out;
    };

    // Not running yet: nothing is handled.
    BMessage first('frst');
    EXPECT_FALSE(looper->HandleIfIdle(&first));
    ASSERT_GE(looper->Run(), 0);
    EXPECT_TRUE(take().empty());

    // Idle: handled at once, here, under the lock, as the current message; the lock is let go.
    const thread_id self = find_thread(nullptr);
    // 'idle' is freed by the looper after handling, while 'dtch' is freed by the handler; both
    // must leave the looper ready for more.
    for (uint32 what : {uint32('idle'), uint32('dtch')}) {
        BMessage m(what);
        ASSERT_TRUE(looper->HandleIfIdle(&m));
        std::vector<Seen> got = take();
        // No signal is needed before this check, since HandleIfIdle returns after the handler has
        // run.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].what, what);
        EXPECT_EQ(got[0].thread, self);
        EXPECT_TRUE(got[0].lockedByHandler);
        EXPECT_TRUE(got[0].current);
        // -1 means that no thread holds the lock.
        EXPECT_EQ(looper->LockingThread(), -1);
        EXPECT_FALSE(m.WasDelivered()) << "the caller's message is not the one handled";
    }

    // Locked by another thread: refused without waiting.
    {
        // The signals are declared before the thread that uses them, so they are destroyed after
        // it.
        Signal locked, release;
        TestThread holder([&] {
            ASSERT_TRUE(looper->Lock());
            locked.Fire();
            release.Wait();
            looper->Unlock();
        });
        ASSERT_TRUE(locked.Wait());
        BMessage m('busy');
        EXPECT_FALSE(looper->HandleIfIdle(&m));
        release.Fire();
    }

    // A message waiting in the queue (kept there by holding the lock here): refused, so that the
    // one waiting is handled first; and a quit request is always the loop's.
    ASSERT_TRUE(looper->Lock());
    // The loop needs the lock to handle this, so the message stays in the queue until the Unlock
    // below.
    ASSERT_EQ(looper->PostMessage('wait'), B_OK);
    BMessage later('ltr ');
    // Refused although this thread holds the lock: handling it now would put 'ltr ' ahead of
    // 'wait'.
    EXPECT_FALSE(looper->HandleIfIdle(&later));
    looper->Unlock();
    BMessage quitRequest(B_QUIT_REQUESTED);
    // With false, a request that did reach QuitRequested would still leave the looper running for
    // the steps below.
    looper->allowQuit = false;
    EXPECT_FALSE(looper->HandleIfIdle(&quitRequest));

    // Busy with the current message: refused from inside the handler.
    ASSERT_EQ(looper->PostMessage('innr'), B_OK);
    ASSERT_EQ(looper->PostMessage('last'), B_OK);
    // 'last' is behind 'wait' and 'innr' in the queue, so all three are recorded by now.
    ASSERT_TRUE(handled.Wait());
    std::vector<Seen> got = take();
    // The three are 'wait', 'innr' and 'last'. The refused 'frst', 'busy', 'ltr ' and 'nevr' must
    // leave no entry, since a refusal does not post the message either.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].what, uint32('wait'));
    EXPECT_EQ(got[1].what, uint32('innr'));
    // Posted messages are handled by the loop's thread, unlike the two taken earlier through
    // HandleIfIdle.
    for (const Seen &s : got)
        EXPECT_EQ(s.thread, looper->Thread());
    looper->allowQuit = true;
    quit(looper);
}

}  // namespace
