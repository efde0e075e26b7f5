#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "window/OndleWindow.h"

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

struct Job {
    std::function<void()> fn;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

}  // namespace

int32 AlertAnswers::answer = 0;
int32 AlertAnswers::asked = 0;
std::string AlertAnswers::lastTitle;

namespace {

// Runs on the thread that asks (the application's); the harness thread only reads the record
// after a Run or Sync, which orders the two.
int32 AnswerAlert(const BAlert &alert)
{
    AlertAnswers::asked++;
    AlertAnswers::lastTitle = alert.Title();
    return AlertAnswers::answer;
}

}  // namespace

void TestApplication::MessageReceived(BMessage *message)
{
    if (message->what == kNumberedCode) {
        int32 n = -1;
        message->FindInt32("n", &n);
        numbered.push_back(n);
        return;
    }
    if (message->what == kSyncCode && message->HasPointer(kSyncField))
        message->what = kRunCode;
    if (message->what != kRunCode) {
        OndleApplication::MessageReceived(message);
        return;
    }
    void *pointer = nullptr;
    if (message->FindPointer("job", &pointer) != B_OK &&
        message->FindPointer(kSyncField, &pointer) != B_OK)
        return;
    Job *job = static_cast<Job *>(pointer);
    if (job->fn)
        job->fn();
    std::lock_guard<std::mutex> lock(job->mutex);
    job->finished = true;
    job->done.notify_all();
}

AppHarness::AppHarness(const std::vector<std::string> &args)
{
    // Windows go to the display server's headless backend unless a test runs on a real X
    // server (the x11 tests are started with SDL's x11 driver).
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    AlertAnswers::answer = 0;
    AlertAnswers::asked = 0;
    AlertAnswers::lastTitle.clear();
    set_alert_presenter(AnswerAlert);
    app = new TestApplication();
    std::vector<const char *> argv = {"ondle"};
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    app->SetCommandLine(static_cast<int>(argv.size()), argv.data());
    fThread = std::thread([this] { app->Run(); });
    Sync();
}

AppHarness::~AppHarness()
{
    if (!fEnded) {
        BMessage quit(B_QUIT_REQUESTED);
        // Unsaved test documents must not hold the loop.
        AlertAnswers::answer = 0;
        app->PostMessage(&quit);
        WaitForEnd();
    }
    if (fThread.joinable())
        fThread.join();
    delete app;
    set_alert_presenter(nullptr);
}

void AppHarness::Run(const std::function<void()> &fn)
{
    Job job;
    job.fn = fn;
    BMessage message(TestApplication::kRunCode);
    message.AddPointer("job", &job);
    ASSERT_EQ(app->PostMessage(&message), B_OK);
    std::unique_lock<std::mutex> lock(job.mutex);
    bool finished = job.done.wait_for(lock, kDeadline, [&] { return job.finished; });
    if (!finished) {
        // The application's thread is stuck (a deadlock): nothing after this could end.
        ADD_FAILURE() << "the application did not run the job within a minute";
        fprintf(stderr, "the application is stuck; ending the test program\n");
        std::abort();
    }
}

void AppHarness::WindowSync(OndleWindow *win)
{
    Job job;
    BMessage message(TestApplication::kSyncCode);
    message.AddPointer(TestApplication::kSyncField, &job);
    ASSERT_EQ(win->PostMessage(&message), B_OK);
    std::unique_lock<std::mutex> lock(job.mutex);
    bool finished = job.done.wait_for(lock, kDeadline, [&] { return job.finished; });
    if (!finished) {
        ADD_FAILURE() << "the window did not pass its messages on within a minute";
        std::abort();
    }
}

void AppHarness::Settle(Buff *doc)
{
    OndleWindow *win = nullptr;
    Run([&] { win = app->WinAt(0); });
    if (doc != nullptr && win != nullptr) {
        // A code the document does not handle goes on to the window named in it, which passes
        // it to the application: once it arrives, the document has handled everything before.
        Job job;
        BMessage message(TestApplication::kSyncCode);
        message.AddPointer(FIELD_OWIN, win);
        message.AddPointer(TestApplication::kSyncField, &job);
        ASSERT_EQ(doc->PostMessage(&message), B_OK);
        std::unique_lock<std::mutex> lock(job.mutex);
        if (!job.done.wait_for(lock, kDeadline, [&] { return job.finished; })) {
            ADD_FAILURE() << "the document did not pass its messages on within a minute";
            std::abort();
        }
    }
    // What the document posted to the application meanwhile (MSG_DOCS_CHANGED).
    Sync();
}

void AppHarness::Post(BMessage *message)
{
    ASSERT_EQ(app->PostMessage(message), B_OK);
    Sync();
}

bool AppHarness::WaitForEnd()
{
    if (fEnded)
        return true;
    // Run returns on the loop's thread once the application quits; the thread is joined here.
    auto start = std::chrono::steady_clock::now();
    std::mutex m;
    std::condition_variable cv;
    bool joined = false;
    std::thread waiter([&] {
        fThread.join();
        std::lock_guard<std::mutex> lock(m);
        joined = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    bool ended = cv.wait_until(lock, start + kDeadline, [&] { return joined; });
    lock.unlock();
    if (!ended) {
        waiter.detach();
        ADD_FAILURE() << "the application did not quit within a minute";
        return false;
    }
    waiter.join();
    fEnded = true;
    return true;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ondle-app-XXXXXX").string();
    char *made = mkdtemp(pattern.data());
    if (made == nullptr)
        ADD_FAILURE() << "no temporary folder";
    fPath = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code error;
    std::filesystem::remove_all(fPath, error);
}

std::string TempFolder::Write(const std::string &name, const std::string &bytes) const
{
    std::string path = fPath + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
}

std::string TempFolder::Read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
