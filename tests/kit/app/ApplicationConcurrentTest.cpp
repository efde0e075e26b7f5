// BApplication: the order of its hooks, quitting, be_app and GetAppInfo.

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "support/Signal.h"
#include "tests/kit/kernel/support/TestThread.h"

namespace {

using test::Signal;
using test::TestThread;

// Turns each hook call into a line of text in events, so that a test can compare a whole run with
// one expected list. The hooks run in the thread that calls Run, and the tests read events after
// Run has returned, so the list needs no lock.
class RecordingApp : public BApplication {
public:
    RecordingApp() : BApplication("application/x-vnd.test-app") {}

    void ArgvReceived(int32 argc, char **argv) override
    {
        std::string line = "argv";
        for (int32 i = 0; i < argc; i++)
            line += std::string(" ") + argv[i];
        // The array must end with a null pointer after its argc entries, as the argv of main does.
        EXPECT_EQ(argv[argc], nullptr);
        events.push_back(line);
    }
    void RefsReceived(BMessage *message) override
    {
        entry_ref ref;
        std::string line = "refs";
        // The index goes up until FindRef fails, so refs to a.txt and b.txt give "refs a.txt
        // b.txt". The directory is left out of the line.
        for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
            line += " " + ref.name;
        events.push_back(line);
    }
    void ReadyToRun() override
    {
        events.push_back("ready");
        runThread = find_thread(nullptr);
        // An empty function is skipped. The call comes after "ready" is recorded, and what it
        // posts is handled once this hook has returned.
        if (onReady)
            onReady(this);
    }
    void AboutRequested() override { events.push_back("about"); }
    void MessageReceived(BMessage *message) override
    {
        events.push_back("message " + std::to_string(message->what));
    }
    bool QuitRequested() override
    {
        // Recorded before the answer is given, so a refused request leaves its line as well.
        events.push_back("quit requested");
        return allowQuit;
    }

    std::vector<std::string> events;
    std::function<void(RecordingApp *)> onReady;
    thread_id runThread = -1;
    bool allowQuit = true;
};

TEST(ApplicationTest, HooksRunInOrderOnTheCallingThread)
{
    // The application lives in an inner block so that be_app can be checked before it exists and
    // after it is gone.
    ASSERT_EQ(be_app, nullptr);
    {
        RecordingApp app;
        EXPECT_EQ(app.InitCheck(), B_OK);
        EXPECT_EQ(be_app, &app);
        EXPECT_TRUE(be_app_messenger.IsValid());
        // This array has no closing null pointer, yet ArgvReceived checks for one at argv[3], so
        // the application has to supply it.
        const char *argv[] = {"ondle", "one.cpp", "two.h"};
        app.SetCommandLine(3, argv);
        // Posted before Run: handled after the arguments and before ReadyToRun.
        BMessage refs(B_REFS_RECEIVED);
        entry_ref a("/tmp", "a.txt"), b("/tmp", "b.txt");
        refs.AddRef("refs", &a);
        refs.AddRef("refs", &b);
        app.PostMessage(&refs);
        // A handler of the application that lets it quit on its second request.
        struct Finisher : BHandler {
            // Being a separate handler, it receives 'fini' without adding a line to events.
            void MessageReceived(BMessage *) override
            {
                // Set before the request is posted, so that QuitRequested finds true when the
                // second request is handled.
                static_cast<RecordingApp *>(be_app)->allowQuit = true;
                be_app->PostMessage(B_QUIT_REQUESTED);
            }
        } finisher;
        app.AddHandler(&finisher);
        app.onReady = [&finisher](RecordingApp *self) {
            self->PostMessage(B_ABOUT_REQUESTED);
            self->PostMessage(1234);
            // Nothing posted here is handled before this function returns, so the flag is already
            // false when the first request comes up, whatever its place among these lines.
            self->allowQuit = false;
            self->PostMessage(B_QUIT_REQUESTED);  // refused: the loop goes on
            be_app_messenger.SendMessage(5678);
            self->PostMessage('fini', &finisher);
        };
        // Blocks until a quit request is accepted, then returns the id of the thread that ran the
        // loop, which is this one.
        thread_id ran = app.Run();
        EXPECT_EQ(ran, find_thread(nullptr));
        EXPECT_EQ(app.runThread, find_thread(nullptr));
        // The first "quit requested" is the refusal. 5678 was queued behind it and is still
        // handled, then 'fini' leads to the second request, which ends the list.
        std::vector<std::string> expected = {
            "argv ondle one.cpp two.h", "refs a.txt b.txt", "ready", "about",
            "message 1234", "quit requested", "message 5678", "quit requested"};
        EXPECT_EQ(app.events, expected);
        EXPECT_EQ(app.PostMessage('late'), B_BAD_PORT_ID) << "a quit application takes no messages";
        // The finisher is declared after app and so is destroyed before it; it must leave the
        // application's handler list while both exist.
        app.RemoveHandler(&finisher);
    }
    EXPECT_EQ(be_app, nullptr);
    EXPECT_FALSE(be_app_messenger.IsValid());
}

TEST(ApplicationTest, WithoutArgumentsThereIsNoArgvReceived)
{
    RecordingApp app;
    const char *argv[] = {"ondle"};
    // A count of 1 is the program name alone, which gives no "argv" line; the three entries of the
    // test above do give one.
    app.SetCommandLine(1, argv);
    // Run would not return without this request, since nothing else here ends the loop.
    app.onReady = [](RecordingApp *self) { self->PostMessage(B_QUIT_REQUESTED); };
    app.Run();
    EXPECT_EQ(app.events, (std::vector<std::string>{"ready", "quit requested"}));
}

TEST(ApplicationTest, QuitFromAnotherThreadEndsRun)
{
    RecordingApp app;
    app.SetCommandLine(0, nullptr);
    Signal ready;
    // Tells the other thread that the loop has been reached, so that Quit meets a running
    // application.
    app.onReady = [&](RecordingApp *) { ready.Fire(); };
    TestThread other([&] {
        ASSERT_TRUE(ready.Wait());
        // The usual form: lock, then Quit (which gives the lock up).
        ASSERT_TRUE(be_app->Lock());
        be_app->Quit();
        // IsLocked asks about the calling thread, which held the lock until Quit released it.
        EXPECT_FALSE(be_app->IsLocked());
    });
    app.Run();
    other.Join();
    // Quit ends the loop without asking QuitRequested, so there is no "quit requested" line.
    EXPECT_EQ(app.events, (std::vector<std::string>{"ready"}));
}

TEST(ApplicationTest, GetAppInfoAnswersTheProgramsOwnFile)
{
    RecordingApp app;
    app_info info;
    ASSERT_EQ(app.GetAppInfo(&info), B_OK);
    char self[PATH_MAX];
    // On Linux this link names the running executable; realpath resolves it to an absolute path.
    ASSERT_NE(realpath("/proc/self/exe", self), nullptr);
    std::string path = self;
    size_t slash = path.rfind('/');
    // Split at the last slash: "/a/b/prog" becomes the directory "/a/b" and the name "prog".
    EXPECT_EQ(info.ref, entry_ref(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str()));
    EXPECT_EQ(info.ref.name, "kit_app_concurrent_tests");
    EXPECT_STREQ(info.signature, "application/x-vnd.test-app");
    EXPECT_EQ(info.team, getpid());
    EXPECT_EQ(app.GetAppInfo(nullptr), B_BAD_VALUE);
}

TEST(ApplicationTest, ASignatureMustBeAnApplicationType)
{
    // The longest signature that fits with its NUL, and one byte more.
    const std::string longest = "application/" + std::string(B_MIME_TYPE_LENGTH - 13, 'x');
    // "application/" has 12 characters, so longest has B_MIME_TYPE_LENGTH - 1 and leaves one byte
    // for the NUL. One more character uses up that byte.
    const std::string tooLong = longest + "x";
    // The accepted "Application/X-Mixed" shows that the letter case of the type does not matter,
    // while another type, an empty string and NULL are refused.
    struct Case {
        const char *signature;
        status_t expected;
    } cases[] = {{"application/x-vnd.mivo-ONDLE", B_OK},
                 {"Application/X-Mixed", B_OK},
                 {longest.c_str(), B_OK},
                 {tooLong.c_str(), B_BAD_VALUE},
                 {"text/plain", B_BAD_VALUE},
                 {"", B_BAD_VALUE},
                 {nullptr, B_BAD_VALUE}};
    for (const Case &c : cases) {
        // Each pass destroys its application before the next is made, so two never exist together.
        BApplication app(c.signature);
        EXPECT_EQ(app.InitCheck(), c.expected) << (c.signature ? c.signature : "NULL");
        // The signature can be read back even when InitCheck refused it, the overlong one
        // included; NULL reads back as an empty string.
        EXPECT_STREQ(app.Signature(), c.signature ? c.signature : "");
    }
}

}  // namespace
