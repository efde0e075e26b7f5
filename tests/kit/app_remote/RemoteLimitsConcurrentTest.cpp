// The limits of cross-process messaging: slow, idle and oversized peers on the receiving side,
// and on the sending side timeouts that hold against a listener that accepts nobody.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/app/RemoteSocket.h"
#include "support/PeerProcess.h"
#include "support/RawFrames.h"
#include "tests/kit/kernel/support/TestThread.h"

namespace {

using test::answer_of;
using test::frame_of;
using test::put_u32;
using test::TestThread;

const char kSignature[] = "application/x-vnd.ondle-test-LIMITS";

class RemoteLimitsTest : public testing::Test {
protected:
    RemoteLimitsTest() : fRuntime("XDG_RUNTIME_DIR", fDir.Path().c_str()) {}

    std::unique_ptr<PeerProcess> StartPeer()
    {
        auto peer = std::make_unique<PeerProcess>(std::vector<std::string>{"listen", kSignature});
        EXPECT_EQ(peer->ReadLine(), "ready " + std::to_string(peer->Pid()));
        return peer;
    }

    ScratchDir fDir;
    ScopedEnv fRuntime;
};

// Writes all of `bytes` to a raw connection.
void put(int fd, const std::string &bytes)
{
    ASSERT_EQ(kit_private::remote_write_all(fd, bytes.data(), bytes.size()), B_OK);
}

TEST_F(RemoteLimitsTest, SlowAndIdlePeersHoldUpNobody)
{
    auto peer = StartPeer();
    BMessage good('GOOD');
    good.AddInt32("N", 1);
    const std::string frame = frame_of(good);
    struct Case {
        const char *what;
        size_t sent;  // bytes of the frame written before the peer stalls
    } cases[] = {
        {"idle", 0},
        {"half a header", 2},
        {"header and half a message", 4 + 8 + 6},
    };
    std::vector<int> stalled;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int fd = test::connect_raw(kSignature);
        ASSERT_GE(fd, 0);
        stalled.push_back(fd);
        put(fd, frame.substr(0, c.sent));
        // Every stalled peer so far is still connected; a sender with a limit shorter than any of
        // the receiver's own gets through.
        EXPECT_EQ(BMessenger(kSignature).SendMessage(&good, nullptr, 5000000), B_OK);
        EXPECT_EQ(peer->ReadLine(), "what=GOOD N/LONG=1");
    }
    for (int fd : stalled)
        close(fd);
}

TEST_F(RemoteLimitsTest, AFrameMustArriveWholeWithinItsLimit)
{
    auto peer = StartPeer();
    BMessage slow('SLOW');
    slow.AddString("Text", std::string(100, 's'));
    const std::string frame = frame_of(slow);
    int fd = test::connect_raw(kSignature);
    ASSERT_GE(fd, 0);
    // One byte a second, each well within any per-read limit: the frame as a whole runs out.
    bool closed = false;
    size_t sent = 0;
    while (!closed && sent < frame.size()) {
        ASSERT_EQ(send(fd, frame.data() + sent, 1, MSG_NOSIGNAL), 1);
        sent++;
        struct pollfd item = {fd, POLLIN, 0};
        if (poll(&item, 1, 1000) == 1) {
            char byte;
            closed = recv(fd, &byte, 1, 0) == 0;
            ASSERT_TRUE(closed) << "the receiver answered a frame it had not wholly read";
        }
    }
    EXPECT_TRUE(closed) << "a frame dribbled over " << sent << " s was taken";
    EXPECT_LT(sent, frame.size());
    close(fd);
    ASSERT_EQ(BMessenger(kSignature).SendMessage('NEXT'), B_OK);
    EXPECT_EQ(peer->ReadLine(), "what=NEXT");
}

// A message of `count` one-byte items in one field, in the wire format; nested inside another
// message when `nested`.
std::string one_byte_items(uint32 count, bool nested)
{
    std::string flat = "OnM1";
    put_u32(&flat, 'MANY');
    put_u32(&flat, 1);
    put_u32(&flat, 1);
    flat += 'b';
    put_u32(&flat, B_INT8_TYPE);
    put_u32(&flat, 1);
    put_u32(&flat, count);
    flat.reserve(flat.size() + 5 * size_t(count));
    for (uint32 i = 0; i < count; i++) {
        put_u32(&flat, 1);
        flat += static_cast<char>(i);
    }
    if (!nested)
        return flat;
    std::string outer = "OnM1";
    put_u32(&outer, 'OUTR');
    put_u32(&outer, 1);
    put_u32(&outer, 1);
    outer += 'm';
    put_u32(&outer, B_MESSAGE_TYPE);
    put_u32(&outer, 0);
    put_u32(&outer, 1);
    put_u32(&outer, static_cast<uint32>(flat.size()));
    return outer + flat;
}

TEST_F(RemoteLimitsTest, AFrameThatWouldTakeTooMuchMemoryIsRefused)
{
    auto peer = StartPeer();
    // Three million one-byte items fit a frame (15 MB) but take over 150 MB as items.
    const uint32 kMany = 3000000;
    BMessage big('BIG ');
    std::string bytes(15000000, 'x');
    big.AddData("Blob", B_RAW_TYPE, bytes.data(), static_cast<ssize_t>(bytes.size()));
    struct Case {
        const char *what;
        std::string message;
        status_t answer;
    } cases[] = {
        {"one-byte items", one_byte_items(kMany, false), B_BAD_DATA},
        {"one-byte items in a nested message", one_byte_items(kMany, true), B_BAD_DATA},
        {"a few items", one_byte_items(3, false), B_OK},
        {"one large item", test::flat_of(big), B_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int fd = test::connect_raw(kSignature);
        ASSERT_GE(fd, 0);
        put(fd, frame_of(c.message));
        EXPECT_EQ(answer_of(fd), c.answer);
        close(fd);
        if (c.answer == B_OK) {
            EXPECT_NE(peer->ReadLine(), "<timeout>");
        }
    }
    ASSERT_EQ(BMessenger(kSignature).SendMessage('NEXT'), B_OK);
    EXPECT_EQ(peer->ReadLine(), "what=NEXT");
}

TEST_F(RemoteLimitsTest, ATimeoutOfZeroAnswersWhetherTheMessageArrived)
{
    auto peer = StartPeer();
    BMessenger messenger(kSignature);
    // A large message takes the receiver a while to take in: the answer still counts.
    BMessage large('ZERO');
    std::string bytes(8000000, 'z');
    large.AddData("Blob", B_RAW_TYPE, bytes.data(), static_cast<ssize_t>(bytes.size()));
    struct Case {
        const char *what;
        BMessage message;
        const char *line;
    } cases[] = {
        {"small", BMessage('ZERO'), "what=ZERO"},
        {"large", large, "what=ZERO Blob/RAWT=?"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(messenger.SendMessage(&c.message, nullptr, 0), B_OK);
        EXPECT_EQ(peer->ReadLine(), c.line);
        EXPECT_EQ(messenger.SendMessageLater(&c.message), B_OK);
        EXPECT_EQ(peer->ReadLine(), c.line);
    }

    // A message the format cannot carry is refused at the sender, not lost on the way.
    BMessage tooMany('MANY');
    for (int i = 0; i <= 4096; i++)
        tooMany.AddInt32(("f" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(messenger.SendMessage(&tooMany), B_BAD_VALUE);
    ASSERT_EQ(messenger.SendMessage('NEXT'), B_OK);
    EXPECT_EQ(peer->ReadLine(), "what=NEXT");
}

TEST_F(RemoteLimitsTest, SendsToAListenerThatAcceptsNobodyKeepTheirTimeout)
{
    // A listener of this process that never accepts, its backlog full: a stopped program.
    std::string folder;
    ASSERT_EQ(kit_private::remote_runtime_folder(&folder), B_OK);
    std::string path = folder + "/" + kit_private::remote_socket_stem(kSignature) + "." +
                       std::to_string(getpid()) + ".sock";
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    std::vector<int> waiting;
    for (int i = 0; i < 4; i++) {
        status_t status;
        int fd = kit_private::remote_connect(path, &status, 0);
        if (fd < 0) {
            EXPECT_EQ(status, B_WOULD_BLOCK) << "a full backlog is a busy listener";
            break;
        }
        waiting.push_back(fd);
    }

    // Each call runs on a thread of its own, so that one that never returns fails loudly.
    struct Case {
        const char *what;
        bigtime_t timeout;
        status_t expected;
    } cases[] = {
        {"no waiting", 0, B_WOULD_BLOCK},
        {"a short timeout", 200000, B_TIMED_OUT},
    };
    bool valid = false;
    TestThread check([&] {
        BMessenger messenger(kSignature);
        valid = messenger.IsValid();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            BMessage message('LOST');
            EXPECT_EQ(messenger.SendMessage(&message, nullptr, c.timeout), c.expected);
        }
    });
    check.Join();
    EXPECT_TRUE(valid) << "a busy listener is alive";

    // Without a timeout the connect still gives up, once its own limit has passed.
    struct Unlimited {
        status_t result = B_ERROR;
        static status_t Run(void *raw)
        {
            BMessage message('LOST');
            static_cast<Unlimited *>(raw)->result = BMessenger(kSignature).SendMessage(&message);
            return B_OK;
        }
    };
    // Left to a sender that never returns (the test fails), so it never writes to a dead frame.
    auto *unlimited = new Unlimited;
    thread_id sender = spawn_thread(Unlimited::Run, "unlimited sender", B_NORMAL_PRIORITY, unlimited);
    ASSERT_GE(sender, 0);
    resume_thread(sender);
    status_t exitValue;
    status_t waited = wait_for_thread_etc(sender, 3 * kit_private::kRemoteConnectLimit, &exitValue);
    ASSERT_EQ(waited, B_OK) << "a send without a timeout stayed blocked on a full backlog";
    EXPECT_EQ(unlimited->result, B_TIMED_OUT);
    delete unlimited;
    for (int fd : waiting)
        close(fd);
    close(listener);
    unlink(path.c_str());
}

}  // namespace
