// PortCourier: senders on several threads, each with its own small port and a slow reader. No
// sender ever waits, every port sees its notes in the order they were sent, and the last note
// sent to each port always arrives (merging may fold notes together, never reorder or lose them).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "messages/PortCodes.h"
#include "document/PortCourier.h"
#include "kit/kernel/OS.h"

namespace {

TEST(PortCourierConcurrent, OrderIsKeptPerPortAndTheLastNoteArrives)
{
    const int kSenders = 4;
    const int32 kNotes = 3000;
    std::vector<port_id> ports;
    for (int s = 0; s < kSenders; s++)
        ports.push_back(create_port(4, "courier test"));

    std::vector<std::thread> readers;
    std::atomic<int> failures{0};
    for (int s = 0; s < kSenders; s++) {
        readers.emplace_back([&, s] {
            int32 last = -1;
            for (;;) {
                int32 code = 0;
                int32 body[3];
                ssize_t size = read_port_etc(ports[s], &code, body, sizeof(body),
                                             B_RELATIVE_TIMEOUT, 30000000);
                if (size != (ssize_t)sizeof(body)) {
                    ADD_FAILURE() << "port " << s << " got nothing within 30 s after " << last;
                    failures++;
                    return;
                }
                // A merged note spans the notes it folded: its first may be older, its last
                // never goes back.
                if (body[1] < last) {
                    ADD_FAILURE() << "port " << s << ": " << body[1] << " after " << last;
                    failures++;
                }
                last = body[1];
                if (last == kNotes - 1)
                    return;
                if (last % 97 == 0)
                    std::this_thread::yield();  // a slow reader now and then
            }
        });
    }

    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; s++) {
        senders.emplace_back([&, s] {
            for (int32 n = 0; n < kNotes; n++) {
                int32 body[3] = {n, n, 140};
                PortCourier::Get().Send(ports[s], n % 5 == 0 ? PORT_RELAYOUT : PORT_MOVED, body);
            }
        });
    }
    for (std::thread &t : senders)
        t.join();
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(PortCourier::Get().WaitIdle(30000000));
    for (port_id port : ports)
        delete_port(port);
}

TEST(PortCourierConcurrent, ADeletedPortDropsWhatWaitsForIt)
{
    port_id port = create_port(1, "gone");
    ASSERT_EQ(write_port(port, 1, nullptr, 0), B_OK);
    for (int32 n = 0; n < 10; n++) {
        int32 body[3] = {n, n, 140};
        PortCourier::Get().Send(port, PORT_MOVED, body);
    }
    delete_port(port);
    EXPECT_TRUE(PortCourier::Get().WaitIdle(30000000)) << "notes for a deleted port stay queued";
}

}  // namespace
