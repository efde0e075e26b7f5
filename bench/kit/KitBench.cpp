// Ports and loopers: round trips between two loopers, messages per second through one looper,
// and port write/read throughput, each beside a baseline of the same work on plain standard
// primitives (a mutex and condition variable handing a value between two threads).

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/kernel/OS.h"

namespace {

// Answers every 'ping' with a 'pong' written to the port named in the message.
class Echo : public BLooper {
public:
    Echo() : BLooper("echo") {}
    void MessageReceived(BMessage *message) override
    {
        int32 port;
        if (message->FindInt32("reply", &port) == B_OK)
            write_port(port, 'pong', nullptr, 0);
    }
};

// Forwards every message to the echo looper and waits for nothing: the pinger side of a round
// trip between two loopers.
class Forward : public BLooper {
public:
    explicit Forward(BLooper *target) : BLooper("forward"), fTarget(nullptr, target) {}
    void MessageReceived(BMessage *message) override { fTarget.SendMessage(message); }

private:
    BMessenger fTarget;
};

// One message sent from the benchmark thread through looper A to looper B, whose answer comes
// back on a port: two looper hops and one port hop per round.
void BM_LooperRoundTrip(benchmark::State &state)
{
    auto *echo = new Echo;
    echo->Run();
    auto *forward = new Forward(echo);
    forward->Run();
    port_id reply = create_port(4, "reply");
    BMessage ping('ping');
    ping.AddInt32("reply", reply);
    for (auto _ : state) {
        forward->PostMessage(&ping);
        int32 code;
        read_port(reply, &code, nullptr, 0);
    }
    state.SetItemsProcessed(state.iterations());
    forward->Lock();
    forward->Quit();
    echo->Lock();
    echo->Quit();
    delete_port(reply);
}
BENCHMARK(BM_LooperRoundTrip)->UseRealTime();

// Baseline: the same three hops over mutex/condition-variable mailboxes and two std::threads.
struct Mailbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> items;
    void Put(int v)
    {
        std::lock_guard<std::mutex> lock(mutex);
        items.push_back(v);
        changed.notify_one();
    }
    int Take()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !items.empty(); });
        int v = items.front();
        items.erase(items.begin());
        return v;
    }
};

void BM_BaselineRoundTrip(benchmark::State &state)
{
    Mailbox a, b, back;
    std::thread ta([&] {
        for (int v; (v = a.Take()) >= 0;)
            b.Put(v);
        b.Put(-1);
    });
    std::thread tb([&] {
        for (int v; (v = b.Take()) >= 0;)
            back.Put(v);
    });
    for (auto _ : state) {
        a.Put(1);
        back.Take();
    }
    a.Put(-1);
    ta.join();
    tb.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineRoundTrip)->UseRealTime();

// Messages per second through one looper: one poster, each message carrying a small string
// field (like a typed key), the looper counting them.
class Counter : public BLooper {
public:
    Counter() : BLooper("counter", B_NORMAL_PRIORITY, 100) {}
    void MessageReceived(BMessage *message) override
    {
        if (message->what == 'last')
            write_port(fDone, 0, nullptr, 0);
    }
    port_id fDone = create_port(1, "counter done");
};

void BM_LooperThroughput(benchmark::State &state)
{
    auto *counter = new Counter;
    counter->Run();
    BMessage key('key ');
    key.AddString("Text", "a");
    const int kBatch = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; i++)
            counter->PostMessage(&key);
        counter->PostMessage('last');
        int32 code;
        read_port(counter->fDone, &code, nullptr, 0);
    }
    state.SetItemsProcessed(state.iterations() * (kBatch + 1));
    port_id done = counter->fDone;
    counter->Lock();
    counter->Quit();
    delete_port(done);
}
BENCHMARK(BM_LooperThroughput)->UseRealTime();

// Port throughput: a writer thread and the benchmark thread reading, payload of range(0) bytes.
void BM_PortThroughput(benchmark::State &state)
{
    const size_t size = state.range(0);
    const int kBatch = 1000;
    port_id port = create_port(32, "throughput");
    port_id go = create_port(1, "go");
    std::thread writer([&] {
        std::vector<char> payload(size, 'x');
        int32 code;
        while (read_port(go, &code, nullptr, 0) >= 0 && code > 0) {
            for (int i = 0; i < kBatch; i++)
                write_port(port, i, payload.data(), payload.size());
        }
    });
    std::vector<char> buffer(size);
    for (auto _ : state) {
        write_port(go, 1, nullptr, 0);
        for (int i = 0; i < kBatch; i++) {
            int32 code;
            read_port(port, &code, buffer.data(), buffer.size());
        }
    }
    write_port(go, 0, nullptr, 0);
    writer.join();
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * size);
    delete_port(port);
    delete_port(go);
}
BENCHMARK(BM_PortThroughput)->Arg(12)->Arg(4096)->UseRealTime();

// Baseline: the same transfer through a bounded mutex/condition-variable queue of byte vectors.
void BM_BaselineQueueThroughput(benchmark::State &state)
{
    const size_t size = state.range(0);
    const int kBatch = 1000;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<char>> queue;
    int rounds = 0;
    bool stop = false;
    std::thread writer([&] {
        std::vector<char> payload(size, 'x');
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return rounds > 0 || stop; });
                if (stop)
                    return;
                rounds--;
            }
            for (int i = 0; i < kBatch; i++) {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return queue.size() < 32; });
                queue.push_back(payload);
                changed.notify_all();
            }
        }
    });
    std::vector<char> buffer(size);
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            rounds++;
            changed.notify_all();
        }
        for (int i = 0; i < kBatch; i++) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return !queue.empty(); });
            std::vector<char> item = std::move(queue.front());
            queue.erase(queue.begin());
            changed.notify_all();
            lock.unlock();
            memcpy(buffer.data(), item.data(), std::min(item.size(), buffer.size()));
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    writer.join();
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * size);
}
BENCHMARK(BM_BaselineQueueThroughput)->Arg(12)->Arg(4096)->UseRealTime();

// A typical command message (a key with its window, shift state and text) flattened and read back,
// as cross-process delivery does; the baseline copies the same message in memory.
BMessage key_message()
{
    BMessage m('_KYD');
    int window = 0;
    m.AddPointer("OWin", &window);
    m.AddInt32("Shift", 1);
    m.AddString("Text", "x");
    m.AddInt64("when", 123456789);
    return m;
}

void BM_MessageFlattenRoundTrip(benchmark::State &state)
{
    BMessage m = key_message();
    std::vector<char> bytes;
    BMessage back;
    for (auto _ : state) {
        m.Flatten(&bytes);
        back.Unflatten(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(back.what);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageFlattenRoundTrip);

void BM_BaselineMessageCopy(benchmark::State &state)
{
    BMessage m = key_message();
    for (auto _ : state) {
        BMessage copy(m);
        benchmark::DoNotOptimize(copy.what);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineMessageCopy);

}  // namespace

BENCHMARK_MAIN();
