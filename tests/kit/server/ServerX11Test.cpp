// Windows on a real X server: a window is mapped and its pixels read back from the X server
// (xwd), typed into by xdotool, resized from outside, closed by the window manager's request;
// the clipboard goes both ways with another X client (xclip), also with 10 MB; files dropped by
// another client arrive as refs; the bell rings on the display.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/app/AppDefs.h"
#include "kit/app/Beep.h"
#include "kit/app/Clipboard.h"
#include "kit/app/Message.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"
#include "kit/server/DisplayServer.h"
#include "kit/server/ServerTesting.h"
#include "kit/server/X11Selection.h"
#include "tests/support/window/RecordingView.h"
#include "tests/support/window/WindowHarness.h"

using test_window::RecordingView;
using test_window::rgb;
using test_window::view_event;
namespace inject = kit_private::testing;

namespace {

// Runs a shell command; answers its standard output.
std::string run(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int rc = pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

uint32 be32(const std::string &data, size_t field)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data.data()) + field * 4;
    return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | p[3];
}

// A window's pixels as the X server has them, through xwd (ZPixmap, 24 or 32 bits per pixel).
struct XImageDump {
    int32 width = 0, height = 0;
    std::vector<uint32> pixels;
    uint32 At(int32 x, int32 y) const { return pixels[(size_t)y * width + x]; }
};

bool dump_window(unsigned long window, XImageDump *dump)
{
    std::string data = run("xwd -silent -id " + std::to_string(window));
    if (data.size() < 100)
        return false;
    uint32 headerSize = be32(data, 0), format = be32(data, 2), width = be32(data, 4),
           height = be32(data, 5), byteOrder = be32(data, 7), bpp = be32(data, 11),
           bytesPerLine = be32(data, 12), redMask = be32(data, 14), greenMask = be32(data, 15),
           blueMask = be32(data, 16), colors = be32(data, 19);
    if (format != 2 || (bpp != 32 && bpp != 24))
        return false;
    size_t offset = headerSize + (size_t)colors * 12;
    if (data.size() < offset + (size_t)bytesPerLine * height)
        return false;
    auto channel = [](uint32 pixel, uint32 mask) {
        int shift = __builtin_ctz(mask);
        return (uint8)((pixel & mask) >> shift);
    };
    dump->width = (int32)width;
    dump->height = (int32)height;
    dump->pixels.resize((size_t)width * height);
    for (uint32 y = 0; y < height; y++) {
        for (uint32 x = 0; x < width; x++) {
            const unsigned char *p = reinterpret_cast<const unsigned char *>(data.data()) + offset
                                     + (size_t)y * bytesPerLine + (size_t)x * (bpp / 8);
            uint32 pixel = byteOrder == 0
                               ? (p[0] | (p[1] << 8) | (p[2] << 16) | (bpp == 32 ? p[3] << 24 : 0))
                               : ((p[0] << 16) | (p[1] << 8) | p[2]);
            dump->pixels[(size_t)y * width + x] = rgb(channel(pixel, redMask),
                                                      channel(pixel, greenMask),
                                                      channel(pixel, blueMask));
        }
    }
    return true;
}

class CloseWindow : public BWindow {
public:
    explicit CloseWindow(BRect frame) : BWindow(frame, "x11", B_DOCUMENT_WINDOW, 0) {}
    bool QuitRequested() override
    {
        asked++;
        return allow.load();
    }
    void FrameResized(float w, float h) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        size = BRect(0, 0, w, h);
    }
    BRect Size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return size;
    }
    std::atomic<int> asked{0};
    std::atomic<bool> allow{false};
    std::mutex mutex;
    BRect size;
};

class OnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(test_window::headless()) << "these tests need a real X server";
        window = new CloseWindow(BRect(40, 50, 339, 249));
        left = new RecordingView(BRect(0, 0, 149, 199), "left", make_color(220, 30, 10),
                                 B_FOLLOW_ALL_SIDES);
        right = new RecordingView(BRect(150, 0, 299, 199), "right", make_color(10, 40, 230),
                                  B_FOLLOW_RIGHT | B_FOLLOW_TOP);
        window->AddChild(left);
        window->AddChild(right);
        left->MakeFocus(true);
        ASSERT_TRUE(test_window::show_and_settle(window));
        xid = inject::x11_window(window);
        ASSERT_NE(xid, 0u);
    }
    void TearDown() override
    {
        window->allow = true;
        test_window::quit(window);
    }

    CloseWindow *window = nullptr;
    RecordingView *left = nullptr;
    RecordingView *right = nullptr;
    unsigned long xid = 0;
};

TEST_F(OnX, MappedWindowShowsWhatTheViewsDrew)
{
    ASSERT_TRUE(window->Lock());
    left->SetHighColor(0, 255, 0);
    left->FillRect(BRect(10, 10, 19, 19));
    window->Sync();
    window->Unlock();
    XImageDump dump;
    ASSERT_TRUE(dump_window(xid, &dump));
    ASSERT_EQ(dump.width, 300);
    ASSERT_EQ(dump.height, 200);
    EXPECT_EQ(dump.At(0, 0), rgb(220, 30, 10));
    EXPECT_EQ(dump.At(15, 15), rgb(0, 255, 0));
    EXPECT_EQ(dump.At(20, 20), rgb(220, 30, 10));
    EXPECT_EQ(dump.At(150, 0), rgb(10, 40, 230));
    EXPECT_EQ(dump.At(299, 199), rgb(10, 40, 230));
}

// With a window up, the loop waits on the X connection and its own wake descriptor: every
// request wakes it, however the posts of several threads meet its sleep, and X events still get
// through between them (a wake-up lost there leaves a Call unanswered until its timeout).
TEST_F(OnX, RequestsFromManyThreadsWakeTheLoopOnX)
{
    kit_private::DisplayServer &server = kit_private::DisplayServer::Get();
    std::atomic<int> ran{0}, answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; i++) {
                if (!server.Call([&] { ran++; }, 5000000))
                    return;
                answered++;
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 300; i++)
            server.Post([&] { ran++; });
    });
    // X events meanwhile: the pointer moved over the window and back.
    for (int i = 0; i < 20; i++)
        run("xdotool mousemove --window " + std::to_string(xid) + " " + std::to_string(10 + i) +
            " 20");
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_TRUE(server.Call([] {}, 5000000));
    EXPECT_EQ(answered.load(), 900);
    EXPECT_EQ(ran.load(), 1200);
}

// A window's thread puts its frames on the screen itself, and each put waits for the X
// server's reply: events read along with that reply sit in Xlib's queue, where the loop's poll
// of the connection cannot see them. Keys typed while another thread draws without pause must
// all arrive, also those still queued when the drawing stops.
TEST_F(OnX, KeysTypedWhileAnotherThreadDrawsAllArrive)
{
    std::atomic<bool> drawing{true};
    std::atomic<int> frames{0};
    std::thread painter([&] {
        for (int i = 0; drawing.load(); i++) {
            if (!window->Lock())
                return;
            right->SetHighColor(0, (uint8)(i & 0xff), 0);
            right->FillRect(BRect(0, 0, 49, 49));
            window->Flush();
            window->Unlock();
            frames++;
        }
    });
    int status = -1;
    run("xdotool type --window " + std::to_string(xid) + " --delay 3 'abcdefghijklmnopqrstuvwxyz'",
        &status);
    drawing = false;
    painter.join();
    ASSERT_EQ(status, 0);
    EXPECT_GT(frames.load(), 26);
    // Waited for without asking anything of the server, which would wake it.
    for (int i = 0; i < 500 && left->Count(view_event::KEY_DOWN) < 26; i++)
        snooze(10000);
    std::string typed;
    for (const view_event &e : left->Events(view_event::KEY_DOWN))
        typed += e.bytes;
    EXPECT_EQ(typed, "abcdefghijklmnopqrstuvwxyz");

    // The last frame is on the X server once Sync has answered.
    ASSERT_TRUE(window->Lock());
    right->SetHighColor(1, 2, 3);
    right->FillRect(BRect(0, 0, 49, 49));
    window->Sync();
    window->Unlock();
    XImageDump dump;
    ASSERT_TRUE(dump_window(xid, &dump));
    EXPECT_EQ(dump.At(150 + 20, 20), rgb(1, 2, 3));
    EXPECT_EQ(dump.At(150 + 60, 60), rgb(10, 40, 230));
}

TEST_F(OnX, ActivatedWindowTakesTheKeyboardFromTheOther)
{
    // Without a window manager nothing gives a new window the keyboard; Activate does. The
    // active flag belongs to the window's thread: it is read under the window's lock.
    auto active = [](BWindow *w) {
        if (!w->Lock())
            return false;
        bool on = w->IsActive();
        w->Unlock();
        return on;
    };
    window->Activate();
    ASSERT_TRUE(test_window::wait_for(window, [&] { return active(window); }));
    BWindow *next = new BWindow(BRect(400, 50, 499, 149), "next", B_TITLED_WINDOW, 0);
    ASSERT_TRUE(test_window::show_and_settle(next));
    next->Activate();
    ASSERT_TRUE(test_window::wait_for(next, [&] { return active(next); }));
    ASSERT_TRUE(test_window::wait_for(window, [&] { return !active(window); }));
    test_window::quit(next);
}

TEST_F(OnX, XdotoolTypingReachesTheFocusView)
{
    // Sent to the window itself, so that other programs on the same display cannot take the
    // keyboard away meanwhile.
    int status = -1;
    run("xdotool type --window " + std::to_string(xid) + " --delay 5 'Hi there'", &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(test_window::wait_for(window, [&] { return left->Count(view_event::KEY_DOWN) >= 8; }));
    std::string typed;
    for (const view_event &e : left->Events(view_event::KEY_DOWN))
        typed += e.bytes;
    EXPECT_EQ(typed, "Hi there");
    run("xdotool key --window " + std::to_string(xid) + " --delay 5 ctrl+b Left F3");
    ASSERT_TRUE(test_window::wait_for(window, [&] { return left->Count(view_event::KEY_DOWN) >= 11; }));
    std::vector<view_event> keys = left->Events(view_event::KEY_DOWN);
    EXPECT_EQ(keys[8].bytes, "\x02");
    EXPECT_EQ(keys[9].bytes, "\x1c");
    EXPECT_EQ(keys[10].bytes, "\x10");
    EXPECT_EQ(keys[10].key, B_F3_KEY);
}

TEST_F(OnX, ResizedFromOutsideTheWindowFollows)
{
    int status = -1;
    run("xdotool windowsize --sync " + std::to_string(xid) + " 400 260", &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(test_window::wait_for(window, [&] { return window->Size() == BRect(0, 0, 399, 259); }));
    ASSERT_TRUE(window->Lock());
    BRect bounds = window->Bounds();
    BRect rightFrame = right->Frame();
    window->Unlock();
    EXPECT_EQ(bounds, BRect(0, 0, 399, 259));
    EXPECT_EQ(rightFrame, BRect(250, 0, 399, 199));
    test_window::settle(window);
    XImageDump dump;
    ASSERT_TRUE(dump_window(xid, &dump));
    ASSERT_EQ(dump.width, 400);
    EXPECT_EQ(dump.At(399, 0), rgb(10, 40, 230));
    EXPECT_EQ(dump.At(200, 250), rgb(220, 30, 10));
}

TEST_F(OnX, WindowManagersCloseRequestAsksQuitRequested)
{
    ASSERT_EQ(inject::x11_send_close_request(xid), B_OK);
    ASSERT_TRUE(test_window::wait_for(window, [&] { return window->asked.load() >= 1; }));
    EXPECT_EQ(window->asked.load(), 1);
}

TEST_F(OnX, DroppedFilesArriveAsRefs)
{
    char path[] = "/tmp/ondle drop XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    run("xdotool mousemove --window " + std::to_string(xid) + " 200 50");
    test_window::settle(window);
    status_t status = inject::x11_drop_files(xid, 200, 50, {path});
    EXPECT_EQ(status, B_OK);
    ASSERT_TRUE(test_window::wait_for(window, [&] { return right->Count(view_event::MESSAGE) >= 1; }));
    unlink(path);
    std::vector<view_event> got = right->Events(view_event::MESSAGE);
    EXPECT_EQ(got[0].what, (uint32)B_SIMPLE_DATA);
    EXPECT_EQ(got[0].refs, 1);
    EXPECT_EQ(got[0].firstRef, path);
}

TEST_F(OnX, BellRingsOnTheDisplay)
{
    int32 before = inject::x11_bells_rung();
    int32 counted = beep_count();
    beep();
    EXPECT_EQ(beep_count(), counted + 1);
    ASSERT_TRUE(test_window::wait_for(window, [&] { return inject::x11_bells_rung() > before; }));
}

// --- the clipboard ---------------------------------------------------------------------------

void commit(BClipboard *clipboard, const std::string &text)
{
    ASSERT_TRUE(clipboard->Lock());
    clipboard->Clear();
    clipboard->Data()->AddData("text/plain", B_MIME_TYPE, text.data(), (ssize_t)text.size(),
                               false);
    ASSERT_EQ(clipboard->Commit(), B_OK);
    clipboard->Unlock();
}

std::string paste(BClipboard *clipboard)
{
    std::string text;
    if (!clipboard->Lock())
        return text;
    const void *data;
    ssize_t size;
    if (clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK)
        text.assign(static_cast<const char *>(data), (size_t)size);
    clipboard->Unlock();
    return text;
}

std::string big_text(size_t size)
{
    std::string text;
    text.reserve(size);
    for (size_t i = 0; text.size() < size; i++)
        text += "line " + std::to_string(i) + " of the big paste \xc3\xa9\n";
    text.resize(size);
    return text;
}

struct ClipboardCase {
    const char *name;
    const char *clipboard;  // the kit's clipboard name
    const char *selection;  // xclip's name of the X selection
    size_t size;
};

std::ostream &operator<<(std::ostream &out, const ClipboardCase &c)
{
    return out << c.name;
}

class ClipboardOnX : public ::testing::TestWithParam<ClipboardCase> {};

TEST_P(ClipboardOnX, CommittedTextReachesAnotherClient)
{
    const ClipboardCase &c = GetParam();
    BClipboard clipboard(c.clipboard);
    std::string text = c.size == 0 ? "hello, X \xe2\x82\xac" : big_text(c.size);
    commit(&clipboard, text);
    std::string got = run(std::string("xclip -o -selection ") + c.selection + " -target UTF8_STRING");
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);
}

TEST_P(ClipboardOnX, AnotherClientsTextIsPasted)
{
    const ClipboardCase &c = GetParam();
    std::string text = c.size == 0 ? "from xclip \xc3\xbc" : big_text(c.size);
    char path[] = "/tmp/ondle-clip-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    int status = -1;
    // xclip stays behind as the owner and serves the text until someone else takes over.
    run(std::string("xclip -i -selection ") + c.selection + " -target UTF8_STRING '" + path
            + "' </dev/null >/dev/null 2>&1",
        &status);
    unlink(path);
    ASSERT_EQ(status, 0);
    BClipboard clipboard(c.clipboard);
    // xclip's own process takes the selection over a moment after the command returns; until it
    // has, the old owner answers. Another program's timing can only be polled.
    std::string got;
    for (bigtime_t end = system_time() + 20000000; system_time() < end; snooze(20000)) {
        got = paste(&clipboard);
        if (got.size() == text.size())
            break;
    }
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);
    // Taking it back ends xclip's ownership; a new commit answers again from here.
    commit(&clipboard, "back");
    EXPECT_EQ(paste(&clipboard), "back");
}

INSTANTIATE_TEST_SUITE_P(
    Both, ClipboardOnX,
    ::testing::Values(ClipboardCase{"clipboard_short", "system", "clipboard", 0},
                      ClipboardCase{"clipboard_10mb", "system", "clipboard", 10 * 1024 * 1024},
                      ClipboardCase{"primary_short", "primary", "primary", 0},
                      ClipboardCase{"primary_1mb", "primary", "primary", 1024 * 1024}),
    [](const ::testing::TestParamInfo<ClipboardCase> &info) { return std::string(info.param.name); });

// A client that asks for the selection and is gone before the answer makes the answer fail
// with BadWindow. That must cost the program nothing: Xlib's default would end it.
TEST(XErrors, ARequestorThatIsGoneLeavesTheProgramServing)
{
    BClipboard clipboard("system");
    commit(&clipboard, "still here");
    for (const char *target : {"UTF8_STRING", "TARGETS"})
        ASSERT_EQ(inject::x11_request_for_gone_window("CLIPBOARD", target), B_OK) << target;
    // The answers to the vanished window failed; the next client is served as usual.
    EXPECT_EQ(run("xclip -o -selection clipboard -target UTF8_STRING"), "still here");
    EXPECT_EQ(paste(&clipboard), "still here");
}

}  // namespace
