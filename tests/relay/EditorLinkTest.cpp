// EditorLink against an editor written out by hand on the wire, so that the test sees the
// connections themselves: one kept for many keys, made again when the editor lets it go, and
// the answers when the editor is gone or never answers.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/app/Message.h"
#include "kit/app/RemoteFrame.h"
#include "kit/app/RemoteSocket.h"
#include "messages/Messages.h"
#include "relay/EditorLink.h"
#include "relay/TApp.h"
#include "support/RelayFixture.h"

using namespace kit_private;

namespace {

// Listens where the editor would, serves one connection at a time, answers B_OK to every
// frame (unless told to stay silent) and may close a connection after a number of frames.
class WireEditor {
public:
    explicit WireEditor(int closeAfter = 0, bool silent = false)
        : fCloseAfter(closeAfter), fSilent(silent)
    {
        std::string folder;
        if (remote_runtime_folder(&folder) != B_OK)
            return;
        fPath = folder + "/" + remote_socket_stem(ONDLE_SIGNATURE) + "." + std::to_string(getpid()) + ".sock";
        fSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, fPath.c_str(), sizeof address.sun_path - 1);
        if (bind(fSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            listen(fSocket, 8) != 0 || pipe2(fStop, O_CLOEXEC) != 0) {
            close(fSocket);
            fSocket = -1;
            return;
        }
        fThread = std::thread([this] { Serve(); });
    }
    ~WireEditor() { Stop(); }

    // Stops listening and removes the socket, as an editor that quits.
    void Stop()
    {
        if (fSocket < 0)
            return;
        char byte = 's';
        EXPECT_EQ(write(fStop[1], &byte, 1), 1);
        fThread.join();
        close(fSocket);
        fSocket = -1;
        unlink(fPath.c_str());
        close(fStop[0]);
        close(fStop[1]);
    }

    bool Listening() const { return fSocket >= 0; }
    // The raw_char of every frame received, and how many connections carried frames.
    std::vector<int32> Keys()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fKeys;
    }
    int Connections()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fConnections;
    }

private:
    bool Readable(int fd)
    {
        pollfd p[2] = {{fd, POLLIN, 0}, {fStop[0], POLLIN, 0}};
        return poll(p, 2, 30000) > 0 && !(p[1].revents & POLLIN) && (p[0].revents & (POLLIN | POLLHUP));
    }

    void Serve()
    {
        while (Readable(fSocket)) {
            int connection = accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            int frames = 0;
            while (Readable(connection)) {
                unsigned char length[4];
                if (remote_read_all(connection, length, 4) != B_OK)
                    break;
                uint32 size = uint32(length[0]) | uint32(length[1]) << 8 | uint32(length[2]) << 16 |
                              uint32(length[3]) << 24;
                std::vector<char> body(size);
                if (remote_read_all(connection, body.data(), size) != B_OK)
                    break;
                BMessage message;
                int32 rawChar = -1;
                if (decode_remote_message(body.data() + kRemoteWaitBytes, size - kRemoteWaitBytes,
                                          &message) == B_OK)
                    message.FindInt32(FIELD_RAW_CHAR, &rawChar);
                {
                    std::lock_guard<std::mutex> lock(fMutex);
                    if (frames == 0)
                        fConnections++;
                    fKeys.push_back(rawChar);
                }
                frames++;
                if (fSilent)
                    continue;
                unsigned char ok[4] = {0, 0, 0, 0};
                remote_write_all(connection, ok, 4);
                if (fCloseAfter > 0 && frames == fCloseAfter)
                    break;  // lets the connection go, as an editor does with an idle one
            }
            close(connection);
        }
    }

    int fCloseAfter;
    bool fSilent;
    std::string fPath;
    int fSocket = -1;
    int fStop[2] = {-1, -1};
    std::thread fThread;
    std::mutex fMutex;
    std::vector<int32> fKeys;
    int fConnections = 0;
};

BMessage Key(int32 rawChar)
{
    BMessage message(MSG_RELAY_KEY);
    char bytes[2] = {static_cast<char>(rawChar), '\0'};
    message.AddString(FIELD_BYTES, bytes);
    message.AddInt32(FIELD_RAW_CHAR, rawChar);
    message.AddInt32(FIELD_KEY, rawChar);
    message.AddInt32(FIELD_KROO_WINDOW, 0);
    return message;
}

std::vector<int32> Range(int32 from, int32 to)
{
    std::vector<int32> keys;
    for (int32 k = from; k <= to; k++)
        keys.push_back(k);
    return keys;
}

using EditorLinkTest = RelayFixture;

TEST_F(EditorLinkTest, OneConnectionCarriesEveryKey)
{
    WireEditor editor;
    ASSERT_TRUE(editor.Listening());
    EditorLink link(ONDLE_SIGNATURE);
    ASSERT_TRUE(link.IsValid());
    EXPECT_EQ(link.Pid(), getpid());
    for (int32 k = 'a'; k <= 'z'; k++)
        ASSERT_EQ(link.Send(Key(k)), B_OK);
    EXPECT_EQ(editor.Keys(), Range('a', 'z'));
    EXPECT_EQ(editor.Connections(), 1);
}

TEST_F(EditorLinkTest, AConnectionTheEditorLetGoIsMadeAgainAndNoKeyIsLostOrDoubled)
{
    for (int closeAfter : {1, 3}) {
        SCOPED_TRACE(closeAfter);
        WireEditor editor(closeAfter);
        ASSERT_TRUE(editor.Listening());
        EditorLink link(ONDLE_SIGNATURE);
        for (int32 k = 'a'; k <= 'l'; k++)
            ASSERT_EQ(link.Send(Key(k)), B_OK);
        EXPECT_EQ(editor.Keys(), Range('a', 'l'));
        EXPECT_EQ(editor.Connections(), 12 / closeAfter);
    }
}

TEST_F(EditorLinkTest, WithoutAnEditorAndAfterItHasGone)
{
    EditorLink link(ONDLE_SIGNATURE);
    EXPECT_FALSE(link.IsValid());
    EXPECT_EQ(link.Send(Key('a')), B_BAD_PORT_ID);

    auto editor = std::make_unique<WireEditor>();
    ASSERT_TRUE(editor->Listening());
    EXPECT_FALSE(link.IsValid()) << "not looked up yet";
    EXPECT_TRUE(link.Lookup());
    EXPECT_EQ(link.Send(Key('b')), B_OK);

    editor->Stop();
    EXPECT_EQ(link.Send(Key('c')), B_BAD_PORT_ID);
    EXPECT_FALSE(link.IsValid());
    EXPECT_FALSE(link.Lookup());
}

TEST_F(EditorLinkTest, ASendToAnEditorThatNeverAnswersEndsWhenWoken)
{
    WireEditor editor(0, /*silent=*/true);
    ASSERT_TRUE(editor.Listening());
    EditorLink link(ONDLE_SIGNATURE);
    int wake[2];
    ASSERT_EQ(pipe2(wake, O_CLOEXEC), 0);
    // Already woken (a quit request came): the frame goes out, and the wait for the answer that
    // never comes ends at once instead of for ever.
    char byte = 'w';
    ASSERT_EQ(write(wake[1], &byte, 1), 1);
    EXPECT_EQ(link.Send(Key('a'), wake[0]), B_CANCELED);
    close(wake[0]);
    close(wake[1]);
}

}  // namespace
