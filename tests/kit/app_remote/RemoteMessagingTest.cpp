// Messaging by signature between this test and real helper processes (helper/RemotePeer.cpp).
// Each test gets a runtime folder of its own through XDG_RUNTIME_DIR.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/app/RemoteSocket.h"
#include "support/PeerProcess.h"
#include "support/RawFrames.h"

namespace {

const char kSignature[] = "application/x-vnd.ondle-test-PEER";

class RemoteMessagingTest : public testing::Test {
protected:
    RemoteMessagingTest() : fRuntime("XDG_RUNTIME_DIR", fDir.Path().c_str()) {}

    // Starts a listening peer and waits until it listens.
    std::unique_ptr<PeerProcess> StartPeer(const char *signature = kSignature)
    {
        auto peer = std::make_unique<PeerProcess>(std::vector<std::string>{"listen", signature});
        std::string line = peer->ReadLine();
        EXPECT_EQ(line, "ready " + std::to_string(peer->Pid()));
        return peer;
    }

    std::string Folder() const { return fDir / "ondle"; }

    std::vector<std::string> Sockets() const
    {
        std::vector<std::string> names;
        if (DIR *dir = opendir(Folder().c_str())) {
            while (struct dirent *item = readdir(dir)) {
                if (item->d_name[0] != '.')
                    names.push_back(item->d_name);
            }
            closedir(dir);
        }
        return names;
    }

    ScratchDir fDir;
    ScopedEnv fRuntime;
};

using test::answer_of;
using test::flat_of;
using test::frame_of;
using test::raw_frame;

int connect_raw(const char *signature = kSignature)
{
    return test::connect_raw(signature);
}

TEST_F(RemoteMessagingTest, DeliversInOrderOnceAccepted)
{
    auto peer = StartPeer();
    status_t status = B_ERROR;
    BMessenger messenger(kSignature, -1, &status);
    ASSERT_EQ(status, B_OK);
    EXPECT_TRUE(messenger.IsValid());
    EXPECT_FALSE(messenger.IsTargetLocal());
    // The signature is found whatever its case.
    EXPECT_TRUE(BMessenger("Application/X-VND.Ondle-Test-Peer").IsValid());

    const int kCount = 100;
    for (int i = 0; i < kCount; i++) {
        BMessage message('TEST');
        message.AddInt32("Index", i);
        message.AddString("Text", "message " + std::to_string(i));
        ASSERT_EQ(messenger.SendMessage(&message), B_OK) << i;
    }
    for (int i = 0; i < kCount; i++) {
        ASSERT_EQ(peer->ReadLine(),
                  "what=TEST Index/LONG=" + std::to_string(i) + " Text/CSTR=message " + std::to_string(i));
    }
    // A bare code goes too.
    ASSERT_EQ(messenger.SendMessage('BARE'), B_OK);
    EXPECT_EQ(peer->ReadLine(), "what=BARE");
}

TEST_F(RemoteMessagingTest, PointerFieldsNeverArrive)
{
    auto peer = StartPeer();
    int local = 0;
    BMessage inner('INNR');
    inner.AddPointer("OWin", &local);
    inner.AddString("Name", "x");
    BMessage message('TEST');
    message.AddPointer("Buff", &local);
    message.AddInt32("Pos", 5);
    message.AddMessage("Inner", &inner);
    message.AddPointer("More", &local);
    const std::string expected = "what=TEST Pos/LONG=5 Inner/MSGG={what=INNR Name/CSTR=x}";

    // Left out by the sender...
    ASSERT_EQ(BMessenger(kSignature).SendMessage(&message), B_OK);
    EXPECT_EQ(peer->ReadLine(), expected);
    // ...and by the receiver, for a sender that does not.
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    std::string frame = frame_of(message);
    ASSERT_EQ(kit_private::remote_write_all(fd, frame.data(), frame.size()), B_OK);
    EXPECT_EQ(answer_of(fd), B_OK);
    close(fd);
    EXPECT_EQ(peer->ReadLine(), expected);
    // The caller's message keeps its pointers.
    EXPECT_TRUE(message.HasPointer("Buff"));
}

// A flattened message holding a message holding a message ... `depth` levels deep, each level
// one field "m" of B_MESSAGE_TYPE, written directly in the wire format (building it through
// AddMessage would copy every level once per level).
std::string nested_flat(int depth)
{
    auto u32 = [](std::string *out, uint32 value) {
        for (int i = 0; i < 4; i++)
            out->push_back(static_cast<char>(value >> (8 * i)));
    };
    const size_t kEmpty = 12, kLevel = 33;
    std::string flat;
    flat.reserve(kEmpty + kLevel * depth);
    for (int level = depth; level > 0; level--) {
        flat += "OnM1";
        u32(&flat, 'NEST');
        u32(&flat, 1);                 // one field
        u32(&flat, 1);                 // its name's length
        flat += 'm';
        u32(&flat, B_MESSAGE_TYPE);
        u32(&flat, 0);                 // flags
        u32(&flat, 1);                 // one item
        u32(&flat, static_cast<uint32>(kEmpty + kLevel * (level - 1)));  // its size
    }
    flat += "OnM1";
    u32(&flat, 'LAST');
    u32(&flat, 0);
    return flat;
}

TEST_F(RemoteMessagingTest, BadFramesAreRefusedAndTheReceiverGoesOn)
{
    auto peer = StartPeer();
    BMessage good('GOOD');
    good.AddInt32("N", 1);
    std::string flat = flat_of(good);
    std::string corrupted = flat;
    corrupted[0] = 'X';  // another magic
    std::string deep = nested_flat(200000);
    struct Case {
        const char *what;
        std::string bytes;
        status_t answer;     // 1: the connection is closed
        bool thenUsable;     // a good frame on the same connection is accepted afterwards
    } cases[] = {
        {"oversized length", raw_frame("", 0xFFFFFFFFu), B_BAD_DATA, false},
        {"just over the cap", raw_frame("", kit_private::kMaxRemoteFrame + 1), B_BAD_DATA, false},
        {"zero length", raw_frame("", 0), B_BAD_DATA, false},
        {"shorter than any message", raw_frame("12345678OnM1", 12), B_BAD_DATA, false},
        {"not a message", frame_of("garbage bytes and more"), B_BAD_DATA, true},
        {"wrong magic", frame_of(corrupted), B_BAD_DATA, true},
        {"cut message", frame_of(flat.substr(0, flat.size() - 3)), B_BAD_DATA, true},
        {"trailing bytes", frame_of(flat + "zz"), B_BAD_DATA, true},
        // Nested ever deeper within the frame cap: refused instead of exhausting the receiver's
        // stack or memory.
        {"nested 200000 deep", frame_of(deep), B_BAD_DATA, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int fd = connect_raw();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(kit_private::remote_write_all(fd, c.bytes.data(), c.bytes.size()), B_OK);
        EXPECT_EQ(answer_of(fd), c.answer);
        if (c.thenUsable) {
            std::string frame = frame_of(good);
            ASSERT_EQ(kit_private::remote_write_all(fd, frame.data(), frame.size()), B_OK);
            EXPECT_EQ(answer_of(fd), B_OK);
            EXPECT_EQ(peer->ReadLine(), "what=GOOD N/LONG=1");
        } else {
            EXPECT_EQ(answer_of(fd), 1) << "the connection stays open after an oversized frame";
        }
        close(fd);
        // The receiver still runs and takes messages.
        ASSERT_EQ(BMessenger(kSignature).SendMessage(&good), B_OK);
        EXPECT_EQ(peer->ReadLine(), "what=GOOD N/LONG=1");
    }
    // A peer that sends half a frame and hangs up.
    int fd = connect_raw();
    std::string half = frame_of(good).substr(0, 10);
    ASSERT_EQ(kit_private::remote_write_all(fd, half.data(), half.size()), B_OK);
    close(fd);
    ASSERT_EQ(BMessenger(kSignature).SendMessage(&good), B_OK);
    EXPECT_EQ(peer->ReadLine(), "what=GOOD N/LONG=1");
}

TEST(StripPointerFieldsTest, ReachesTheDeepestAllowedLevelAndRefusesDeeper)
{
    // levels[0] is the innermost message; it carries a pointer and a number.
    int local = 0;
    auto nest = [&](int depth) {
        BMessage message('LAST');
        message.AddPointer("Ptr", &local);
        message.AddInt32("N", 7);
        for (int level = 0; level < depth; level++) {
            BMessage outer('NEST');
            outer.AddMessage("m", &message);
            message = outer;
        }
        return message;
    };
    BMessage deepest = nest(16);
    ASSERT_TRUE(kit_private::strip_pointer_fields(&deepest));
    BMessage inner = deepest;
    for (int level = 0; level < 16; level++) {
        BMessage next;
        ASSERT_EQ(inner.FindMessage("m", &next), B_OK) << level;
        inner = next;
    }
    EXPECT_FALSE(inner.HasPointer("Ptr"));
    int32 n = 0;
    EXPECT_EQ(inner.FindInt32("N", &n), B_OK);
    EXPECT_EQ(n, 7);

    BMessage tooDeep = nest(17);
    EXPECT_FALSE(kit_private::strip_pointer_fields(&tooDeep));
}

TEST(StripPointerFieldsTest, TheOtherFieldsKeepTheirOrder)
{
    int local = 0;
    BMessage inner('INNR');
    inner.AddPointer("OWin", &local);
    inner.AddInt32("Line", 3);
    BMessage message('TEST');
    message.AddMessage("Inner", &inner);
    message.AddInt32("Pos", 5);
    message.AddPointer("Buff", &local);
    message.AddMessage("More", &inner);
    message.AddMessage("More", &inner);
    message.AddString("Text", "x");
    ASSERT_TRUE(kit_private::strip_pointer_fields(&message));
    std::vector<std::string> names;
    const char *name;
    for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, nullptr) == B_OK; i++)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Inner", "Pos", "More", "Text"}));
    for (int32 k = 0; k < 2; k++) {
        BMessage item;
        ASSERT_EQ(message.FindMessage("More", k, &item), B_OK);
        EXPECT_FALSE(item.HasPointer("OWin"));
        EXPECT_TRUE(item.HasInt32("Line"));
    }
}

TEST_F(RemoteMessagingTest, InvalidOnceTheReceiverQuits)
{
    auto peer = StartPeer();
    BMessenger messenger(kSignature);
    ASSERT_TRUE(messenger.IsValid());
    ASSERT_EQ(messenger.SendMessage('QUIT'), B_OK);
    EXPECT_EQ(peer->ReadLine(), "bye");
    EXPECT_EQ(peer->Wait(), 0);
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage('LATE'), B_BAD_PORT_ID);
    status_t status = B_OK;
    BMessenger again(kSignature, -1, &status);
    EXPECT_EQ(status, B_BAD_VALUE);
    EXPECT_FALSE(again.IsValid());
    EXPECT_EQ(again.SendMessage('LATE'), B_BAD_PORT_ID);
    EXPECT_TRUE(Sockets().empty()) << "the receiver removes its socket";
}

TEST_F(RemoteMessagingTest, StaleSocketsAreCleaned)
{
    std::string folder;
    ASSERT_EQ(kit_private::remote_runtime_folder(&folder), B_OK);
    ASSERT_EQ(folder, Folder());
    // A process that has ended, and this live process which does not listen there.
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    int status;
    ASSERT_EQ(waitpid(gone, &status, 0), gone);
    const std::string stem = kit_private::remote_socket_stem(kSignature);
    for (pid_t pid : {gone, getpid()}) {
        std::string path = folder + "/" + stem + "." + std::to_string(pid) + ".sock";
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        close(fd);  // never listened: stale
    }
    // Another signature's stale file is not this search's business.
    ASSERT_EQ(Sockets().size(), 2u);
    BMessenger messenger(kSignature, -1, &status);
    EXPECT_EQ(status, B_BAD_VALUE);
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_TRUE(Sockets().empty());

    // A listener starting up clears them too, and is then the one found.
    std::string path = folder + "/" + stem + "." + std::to_string(gone) + ".sock";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);
    auto peer = StartPeer();
    EXPECT_EQ(Sockets(), std::vector<std::string>{stem + "." + std::to_string(peer->Pid()) + ".sock"});
}

TEST_F(RemoteMessagingTest, TheMostRecentInstanceReceives)
{
    auto first = StartPeer();
    auto second = StartPeer();
    ASSERT_EQ(BMessenger(kSignature).SendMessage('NEWS'), B_OK);
    EXPECT_EQ(second->ReadLine(), "what=NEWS");
    // The first one, addressed by its process, saw nothing before its own message.
    ASSERT_EQ(BMessenger(kSignature, first->Pid()).SendMessage('OLDS'), B_OK);
    EXPECT_EQ(first->ReadLine(), "what=OLDS");
    // Once the newer one has gone, the older one is the target.
    ASSERT_EQ(BMessenger(kSignature).SendMessage('QUIT'), B_OK);
    EXPECT_EQ(second->ReadLine(), "bye");
    EXPECT_EQ(second->Wait(), 0);
    ASSERT_EQ(BMessenger(kSignature).SendMessage('NEXT'), B_OK);
    EXPECT_EQ(first->ReadLine(), "what=NEXT");
    // A process without that signature is not found.
    status_t status;
    BMessenger(kSignature, getpid(), &status);
    EXPECT_EQ(status, B_BAD_VALUE);
}

TEST_F(RemoteMessagingTest, ListenersAreOrderedByWhenTheirSocketWasMade)
{
    auto a = StartPeer();
    auto b = StartPeer();
    std::vector<kit_private::RemoteEndpoint> found = kit_private::find_remote_listeners(kSignature);
    ASSERT_EQ(found.size(), 2u);
    auto path_of = [&](pid_t pid) {
        return found[0].pid == pid ? found[0].path : found[1].path;
    };
    const std::string pathA = path_of(a->Pid()), pathB = path_of(b->Pid());
    const pid_t higherPid = std::max(a->Pid(), b->Pid());
    struct Case {
        const char *what;
        struct timespec madeA, madeB;
        pid_t first;
    } cases[] = {
        {"seconds decide before nanoseconds", {1000, 999999999}, {1001, 0}, b->Pid()},
        {"the other way round", {1001, 0}, {1000, 999999999}, a->Pid()},
        {"nanoseconds within a second", {1000, 7}, {1000, 5}, a->Pid()},
        {"the same time: the higher process id", {1000, 5}, {1000, 5}, higherPid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        struct timespec timesA[2] = {c.madeA, c.madeA}, timesB[2] = {c.madeB, c.madeB};
        ASSERT_EQ(utimensat(AT_FDCWD, pathA.c_str(), timesA, AT_SYMLINK_NOFOLLOW), 0);
        ASSERT_EQ(utimensat(AT_FDCWD, pathB.c_str(), timesB, AT_SYMLINK_NOFOLLOW), 0);
        std::vector<kit_private::RemoteEndpoint> order = kit_private::find_remote_listeners(kSignature);
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(order[0].pid, c.first);
    }
}

// Peers of another user are refused: a child running as "nobody" reaches the listener's socket
// through a hard link in an open folder and gets no answer.
TEST_F(RemoteMessagingTest, PeersOfAnotherUserAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the super-user to run a peer as another user";
    auto peer = StartPeer();
    std::vector<kit_private::RemoteEndpoint> found = kit_private::find_remote_listeners(kSignature);
    ASSERT_EQ(found.size(), 1u);
    ScratchDir open;
    ASSERT_EQ(chmod(open.Path().c_str(), 0777), 0);
    std::string link = open / "link.sock";
    ASSERT_EQ(::link(found[0].path.c_str(), link.c_str()), 0);
    // Connecting needs write permission on the socket itself (the runtime folder alone keeps
    // other users out in real use).
    ASSERT_EQ(chmod(link.c_str(), 0777), 0);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(90);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        strcpy(address.sun_path, link.c_str());
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(91);
        BMessage message('EVIL');
        std::string frame = frame_of(message);
        kit_private::remote_write_all(fd, frame.data(), frame.size());
        _exit(answer_of(fd) == 1 ? 0 : 1);
    }
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "90/91: the child could not set up; 1: it got an answer";
    // Nothing arrived: the next line is our own message.
    ASSERT_EQ(BMessenger(kSignature).SendMessage('MINE'), B_OK);
    EXPECT_EQ(peer->ReadLine(), "what=MINE");
}

}  // namespace
