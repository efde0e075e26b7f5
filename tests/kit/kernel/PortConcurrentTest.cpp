// Ports: order, blocking, deletion, counting, truncation and timeouts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/kernel/OS.h"
#include "tests/kit/kernel/support/TestThread.h"

namespace {

using test::kPatience;
using test::kShortWatch;
using Worker = test::TestThread;

TEST(PortTest, MessagesComeOutInTheOrderTheyWentIn)
{
    // Eight slots for five messages: none of the writes below has to wait for a reader, which
    // matters because one thread does both.
    port_id port = create_port(8, "fifo");
    ASSERT_GE(port, 0);
    // The empty payload must come out as a message of its own, with its code and a size of 0.
    const std::vector<std::string> payloads = {"one", "", "three", std::string(300, 'x'), "5"};
    for (size_t i = 0; i < payloads.size(); i++)
        ASSERT_EQ(write_port(port, int32(100 + i), payloads[i].data(), payloads[i].size()), B_OK);
    EXPECT_EQ(port_count(port), int32(payloads.size()));
    for (size_t i = 0; i < payloads.size(); i++) {
        // Asking for the size only looks at the first message; the read that follows must still
        // get it.
        EXPECT_EQ(port_buffer_size(port), ssize_t(payloads[i].size()));
        char buffer[512];
        int32 code = -1;
        ssize_t n = read_port(port, &code, buffer, sizeof buffer);
        ASSERT_EQ(n, ssize_t(payloads[i].size()));
        EXPECT_EQ(code, int32(100 + i));
        EXPECT_EQ(std::string(buffer, n), payloads[i]);
        // Each read removes exactly one message: after the first, 5 - 0 - 1 = 4 are left.
        EXPECT_EQ(port_count(port), int32(payloads.size() - i - 1));
    }
    EXPECT_EQ(delete_port(port), B_OK);
}

TEST(PortTest, ASmallerBufferGetsTheFirstBytes)
{
    // The expected copy is the smaller of the two sizes: 10 bytes into 4 give 4, while 10 into 64
    // give 10.
    struct Case {
        size_t payload, buffer, copied;
    } cases[] = {{10, 4, 4}, {10, 10, 10}, {10, 64, 10}, {10, 0, 0}, {0, 8, 0}};
    port_id port = create_port(4, "truncation");
    for (const Case &c : cases) {
        std::string payload;
        for (size_t i = 0; i < c.payload; i++)
            payload += char('a' + i);
        ASSERT_EQ(write_port(port, 7, payload.data(), payload.size()), B_OK);
        // One byte more than the reader is told about. With a buffer of 4 the vector holds 5
        // bytes, and the one at index 4 must still be '#' after the read.
        std::vector<char> buffer(c.buffer + 1, '#');
        int32 code = 0;
        // With a size of 0 the reader passes no buffer at all. It still gets the code, and the
        // message is used up.
        ssize_t n = read_port(port, &code, c.buffer ? buffer.data() : nullptr, c.buffer);
        EXPECT_EQ(n, ssize_t(c.copied)) << c.payload << " into " << c.buffer;
        EXPECT_EQ(code, 7);
        EXPECT_EQ(std::string(buffer.data(), c.copied), payload.substr(0, c.copied));
        EXPECT_EQ(buffer[c.buffer], '#') << "wrote past the reader's buffer";
        EXPECT_EQ(port_count(port), 0) << "the rest of a long payload must not stay behind";
    }
    delete_port(port);
}

TEST(PortTest, AFullPortBlocksTheWriterUntilARead)
{
    port_id port = create_port(2, "full");
    // The writer reports here once its write has returned, so this thread can watch for that with
    // a time limit. One slot is enough for its single report.
    port_id done = create_port(1, "writer done");
    ASSERT_EQ(write_port(port, 1, nullptr, 0), B_OK);
    ASSERT_EQ(write_port(port, 2, nullptr, 0), B_OK);
    // Two ways to fail on a full port: a timeout of 0 does not wait and answers B_WOULD_BLOCK,
    // while a limit that runs out answers B_TIMED_OUT. Neither may leave message 9 behind, as the
    // count of 2 below confirms.
    EXPECT_EQ(write_port_etc(port, 9, nullptr, 0, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
    EXPECT_EQ(write_port_etc(port, 9, nullptr, 0, B_RELATIVE_TIMEOUT, 1000), B_TIMED_OUT);
    {
        Worker writer([&] {
            EXPECT_EQ(write_port(port, 3, "w", 1), B_OK);
            write_port(done, 0, nullptr, 0);
        });
        int32 code;
        // Running out of time is the wanted result here: a message on done would mean that the
        // third write had returned while both slots were taken.
        EXPECT_EQ(read_port_etc(done, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kShortWatch),
                  B_TIMED_OUT)
            << "the writer got past a full port";
        EXPECT_EQ(port_count(port), 2);
        // Taking message 1 frees one slot, which is what lets the writer finish.
        ASSERT_EQ(read_port(port, &code, nullptr, 0), 0);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(read_port_etc(done, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience), 0);
    }
    int32 codes[2];
    char byte = 0;
    // Message 1 is gone, so 2 comes next and then 3: the blocked write went in behind what was
    // already queued.
    read_port(port, &codes[0], nullptr, 0);
    EXPECT_EQ(read_port(port, &codes[1], &byte, 1), 1);
    EXPECT_EQ(codes[0], 2);
    EXPECT_EQ(codes[1], 3);
    EXPECT_EQ(byte, 'w');
    delete_port(port);
    delete_port(done);
}

TEST(PortTest, DeletingAPortWakesBlockedReadersAndWriters)
{
    // Repeated so that the delete lands both before and during the wait.
    for (int round = 0; round < 20; round++) {
        // The reader blocks because its port has no message, the writer because its port's only
        // slot is filled before the threads start.
        port_id empty = create_port(1, "empty");
        port_id full = create_port(1, "full");
        port_id ready = create_port(4, "ready");
        ASSERT_EQ(write_port(full, 1, nullptr, 0), B_OK);
        // Both results start at a value other than B_BAD_PORT_ID, so a thread that never stored
        // its result fails the checks below.
        ssize_t readResult = 0;
        status_t writeResult = 0;
        {
            Worker reader([&] {
                // Sent before the blocking call, so it only tells that the read is about to start.
                // The delete may therefore come first, and both orders must end in B_BAD_PORT_ID.
                write_port(ready, 0, nullptr, 0);
                int32 code;
                readResult = read_port(empty, &code, nullptr, 0);
            });
            Worker writer([&] {
                write_port(ready, 0, nullptr, 0);
                writeResult = write_port(full, 2, nullptr, 0);
            });
            int32 code;
            // One read for each of the two threads, in whichever order they report.
            ASSERT_EQ(read_port_etc(ready, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience), 0);
            ASSERT_EQ(read_port_etc(ready, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience), 0);
            EXPECT_EQ(delete_port(empty), B_OK);
            EXPECT_EQ(delete_port(full), B_OK);
        }
        // The results are plain variables written by the threads, so they are looked at only after
        // the block that owns the threads has ended.
        EXPECT_EQ(readResult, B_BAD_PORT_ID);
        EXPECT_EQ(writeResult, B_BAD_PORT_ID);
        delete_port(ready);
    }
}

TEST(PortTest, ADeletedOrUnknownPortIsRefused)
{
    port_id port = create_port(3, "gone");
    write_port(port, 1, "abc", 3);
    ASSERT_EQ(delete_port(port), B_OK);
    int32 code;
    char buffer[4];
    // The message "abc" was still queued at the delete. It is lost with the port, and the reader
    // gets the error instead of the payload.
    EXPECT_EQ(read_port(port, &code, buffer, sizeof buffer), B_BAD_PORT_ID);
    EXPECT_EQ(write_port(port, 1, "x", 1), B_BAD_PORT_ID);
    EXPECT_EQ(port_count(port), B_BAD_PORT_ID);
    EXPECT_EQ(port_buffer_size_etc(port, B_RELATIVE_TIMEOUT, 0), B_BAD_PORT_ID);
    EXPECT_EQ(delete_port(port), B_BAD_PORT_ID);
    EXPECT_EQ(port_count(-5), B_BAD_PORT_ID);
    // A new port never takes the id of a deleted one.
    port_id next = create_port(1, "next");
    EXPECT_NE(next, port);
    delete_port(next);
}

TEST(PortTest, BadArgumentsAndTimeouts)
{
    // A capacity must be at least 1 and no more than B_MAX_PORT_CAPACITY; the last of these three
    // is one too many.
    EXPECT_EQ(create_port(0, "zero"), B_BAD_VALUE);
    EXPECT_EQ(create_port(-1, "negative"), B_BAD_VALUE);
    EXPECT_EQ(create_port(B_MAX_PORT_CAPACITY + 1, "huge"), B_BAD_VALUE);

    port_id port = create_port(1, "timeouts");
    // A null payload goes with length 0 only. The port has a free slot, so the refusal is about
    // the arguments, and the port stays empty for the reads below.
    EXPECT_EQ(write_port(port, 1, nullptr, 5), B_BAD_VALUE);
    int32 code;
    EXPECT_EQ(read_port_etc(port, &code, nullptr, 0, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
    bigtime_t start = system_time();
    EXPECT_EQ(read_port_etc(port, &code, nullptr, 0, B_RELATIVE_TIMEOUT, 2000), B_TIMED_OUT);
    // Only the lower bound is checked, because a busy machine may wake the thread much later.
    EXPECT_GE(system_time() - start, 2000);
    // An absolute timeout names a moment on the system_time() clock and not a length of time, so
    // the deadline is worked out before the call.
    bigtime_t deadline = system_time() + 3000;
    EXPECT_EQ(read_port_etc(port, &code, nullptr, 0, B_ABSOLUTE_TIMEOUT, deadline), B_TIMED_OUT);
    EXPECT_GE(system_time(), deadline) << "an absolute timeout ended before its time";
    // An absolute time far in the past is simply over, without overflowing the distance to it.
    EXPECT_EQ(read_port_etc(port, &code, nullptr, 0, B_ABSOLUTE_TIMEOUT, INT64_MIN), B_TIMED_OUT);
    // Asking for the size waits for a message just as a read does, so an empty port with a timeout
    // of 0 answers B_WOULD_BLOCK.
    EXPECT_EQ(port_buffer_size_etc(port, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
    delete_port(port);
}

TEST(PortTest, FindPortAnswersTheOldestLivePortOfAName)
{
    port_id first = create_port(1, "find me");
    // Names need not be unique. While both ports live the first one made is found, and deleting it
    // uncovers the second.
    port_id second = create_port(1, "find me");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(find_port("find me"), first);
    delete_port(first);
    EXPECT_EQ(find_port("find me"), second);
    delete_port(second);
    EXPECT_EQ(find_port("find me"), B_NAME_NOT_FOUND);
    EXPECT_EQ(find_port("find"), B_NAME_NOT_FOUND) << "a name is matched whole";
    EXPECT_EQ(find_port(nullptr), B_BAD_VALUE);
}

TEST(PortTest, ManyWritersAndReadersLoseNothing)
{
    const int kWriters = 4, kPerWriter = 2000;
    // 4 * 2000 = 8000 messages pass through 16 slots, so writers that get ahead of the reader have
    // to wait for space.
    port_id port = create_port(16, "busy");
    std::vector<std::vector<int32>> seen(kWriters);
    {
        std::vector<std::unique_ptr<Worker>> writers;
        for (int w = 0; w < kWriters; w++) {
            // The lambda copies w, which changes on the next turn of the loop while this thread
            // may still be running. The copy serves as the message code and tells the reader whose
            // value it got.
            writers.push_back(std::make_unique<Worker>([=] {
                for (int32 i = 0; i < kPerWriter; i++)
                    EXPECT_EQ(write_port(port, w, &i, sizeof i), B_OK);
            }));
        }
        Worker reader([&] {
            for (int i = 0; i < kWriters * kPerWriter; i++) {
                int32 code, value;
                // The time limit turns a lost message into a failed assertion instead of a test
                // that hangs.
                ASSERT_EQ(read_port_etc(port, &code, &value, sizeof value, B_RELATIVE_TIMEOUT,
                                        kPatience),
                          ssize_t(sizeof value));
                seen[code].push_back(value);
            }
        });
    }
    // Messages of different writers may mix freely, but those of one writer must keep their order,
    // so each list is checked alone for 0, 1, 2 and so on.
    for (int w = 0; w < kWriters; w++) {
        ASSERT_EQ(seen[w].size(), size_t(kPerWriter));
        for (int32 i = 0; i < kPerWriter; i++)
            ASSERT_EQ(seen[w][i], i) << "writer " << w << " out of order";
    }
    EXPECT_EQ(port_count(port), 0);
    delete_port(port);
}

}  // namespace
