// The editor as a user meets it: each scenario under scenarios/ (named in scenarios/LIST) is a
// folder with its starting files (files/) and a script of steps, run against the ondle binary
// on an X server of the scenario's own (with no window manager unless E2E_WINDOW_MANAGER names
// one). Keys, typing and clicks go through the X server (xdotool); what must hold afterwards is
// read from outside the program: file bytes and their MIME type attribute, window titles, the
// clipboard as another X client sees it, the process table, pixels of the screen, and each
// window's title and status bar as the program's test query answers them (app/TestQuery.h;
// every scenario starts the program with the query on).
//
// A script is one step a line; "#" starts a comment line; the first line is "proves: ..." and
// says in one line what the scenario shows. Every expectation waits (20 s at most) for what it
// expects, so no step sleeps. Texts written as "quoted" take C escapes (\n \r \t \\ \" \xHH).
// The steps are listed in RunStep below.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/TestQuery.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/server/ServerTesting.h"
#include "messages/Messages.h"
#include "tests/support/TempDir.h"
#include "tests/support/XProgram.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using namespace xprogram;

namespace {

// How long an expectation waits. Sanitizer builds of the program run several times slower, and a
// 10 MB line or a flood of output takes them tens of seconds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlower = 5;
#else
constexpr int kSlower = 1;
#endif
const std::chrono::milliseconds kWait = std::chrono::seconds(20 * kSlower);

std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The scenarios of the suite, in the order of scenarios/LIST (blank and "#" lines skipped);
// E2E_SCENARIOS_ONLY, when set, names the ones to run instead (comma-separated), such as those
// kept out of the list until the program is mended.
std::vector<std::string> ScenarioNames()
{
    std::vector<std::string> names;
    if (const char *only = getenv("E2E_SCENARIOS_ONLY")) {
        std::istringstream list(only);
        std::string name;
        while (std::getline(list, name, ','))
            if (!name.empty())
                names.push_back(name);
        return names;
    }
    std::istringstream list(ReadText(std::string(E2E_SCENARIOS) + "/LIST"));
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        names.push_back(line.substr(0, line.find_first_of(" \t")));
    }
    return names;
}

// Decodes a "quoted" text with C escapes; a bare word is taken as it stands.
std::string Unquote(const std::string &text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return text;
    std::string out;
    for (size_t i = 1; i + 1 < text.size(); i++) {
        char c = text[i];
        if (c != '\\' || i + 2 >= text.size()) {
            out += c;
            continue;
        }
        char e = text[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        default: out += e; break;
        }
    }
    return out;
}

// The words of a line: whitespace separates them, except inside "quotes".
std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            i++;
        if (i >= line.size())
            break;
        size_t start = i;
        if (line[i] == '"') {
            for (i++; i < line.size() && line[i] != '"'; i++)
                if (line[i] == '\\')
                    i++;
            i++;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                i++;
        }
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// What follows the step's name on its line (for steps taking a title or a whole text).
std::string Rest(const std::string &line)
{
    size_t space = line.find_first_of(" \t");
    if (space == std::string::npos)
        return "";
    size_t start = line.find_first_not_of(" \t", space);
    return start == std::string::npos ? "" : Unquote(line.substr(start));
}

std::string Printable(const std::string &bytes)
{
    std::string out;
    for (unsigned char c : bytes.substr(0, 200)) {
        char buffer[8];
        if (c == '\n')
            out += "\\n";
        else if (c < 32 || c >= 127) {
            snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else
            out += static_cast<char>(c);
    }
    if (bytes.size() > 200)
        out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

std::string MimeType(const std::string &path)
{
    char type[256] = {};
    ssize_t n = getxattr(path.c_str(), "user.mime_type", type, sizeof type - 1);
    return n > 0 ? std::string(type, static_cast<size_t>(n)) : "";
}

int SignalNumber(const std::string &name)
{
    static const std::map<std::string, int> signals = {
        {"TERM", SIGTERM}, {"KILL", SIGKILL}, {"INT", SIGINT}, {"HUP", SIGHUP}};
    auto it = signals.find(name);
    return it == signals.end() ? 0 : it->second;
}

// A program running on a pseudo-terminal: what is written to it arrives as typed keys.
class Relay {
public:
    Relay(const std::string &binary, const std::string &folder, const std::string &log)
    {
        fPid = forkpty(&fMaster, nullptr, nullptr, nullptr);
        if (fPid == 0) {
            if (chdir(folder.c_str()) != 0)
                _exit(126);
            int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(err, 2);
            execl(binary.c_str(), binary.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
    }
    ~Relay()
    {
        if (fPid > 0) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
        if (fMaster >= 0)
            close(fMaster);
    }
    bool Started() const { return fPid > 0; }
    void Write(const std::string &bytes)
    {
        // One byte at a time, as a person types.
        for (char c : bytes) {
            if (write(fMaster, &c, 1) != 1)
                return;
            usleep(20000);
        }
    }
    // Everything the program has printed so far.
    const std::string &Output()
    {
        pollfd p = {fMaster, POLLIN, 0};
        char buffer[1024];
        while (poll(&p, 1, 0) == 1) {
            ssize_t n = read(fMaster, buffer, sizeof buffer);
            if (n <= 0)
                break;
            fOutput.append(buffer, static_cast<size_t>(n));
        }
        return fOutput;
    }

private:
    pid_t fPid = -1;
    int fMaster = -1;
    std::string fOutput;
};

class Scenario : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        display = std::make_unique<OwnDisplay>();
        ASSERT_TRUE(display->Ready()) << "Xvfb did not start";
        // E2E_WINDOW_MANAGER names a plain window manager to frame and place the windows, as on
        // a desktop (twm gets the suite's own settings); by default, and with "none", there is
        // none: the suite's runs with twm lost a scenario's keys now and then.
        std::string manager = "none";
        if (const char *named = getenv("E2E_WINDOW_MANAGER"))
            manager = named;
        if (manager != "none" && !manager.empty()) {
            ASSERT_TRUE(StartWindowManager(manager)) << manager << " did not take the display";
        }
        source = std::string(E2E_SCENARIOS) + "/" + GetParam();
        ASSERT_TRUE(fs::exists(source + "/script")) << source << " has no script";
        if (fs::exists(source + "/files"))
            fs::copy(source + "/files", work.Path(), fs::copy_options::recursive);
        log = work.Path() + "/.ondle.log";
        // The programs' sockets in a folder of the scenario's own, so that kroo reaches this
        // ondle and no other one running on the machine.
        runtime = work.Path() + "/.runtime";
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        if (const char *old = getenv("XDG_RUNTIME_DIR"))
            oldRuntime = old;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The recovery journal in the scenario's folder too, so that a killed editor's journal
        // is offered to this scenario's next start and to no one else.
        if (const char *old = getenv("XDG_STATE_HOME"))
            oldState = old;
        setenv("XDG_STATE_HOME", (work.Path() + "/.state").c_str(), 1);
        answers = work.Path() + "/.query";
        setenv(kTestQueryEnv, answers.c_str(), 1);
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::string output = ReadText(log);
            if (!output.empty())
                std::cerr << "ondle's output:\n" << output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
            // E2E_KEEP names a folder that receives the failed scenario's files as they were.
            if (const char *keep = getenv("E2E_KEEP")) {
                std::error_code ignored;
                fs::copy(work.Path(), std::string(keep) + "/" + GetParam(),
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing, ignored);
            }
        }
        relay.reset();
        program.reset();
        windowManager.reset();
        display.reset();
        if (oldRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        if (oldState.empty())
            unsetenv("XDG_STATE_HOME");
        else
            setenv("XDG_STATE_HOME", oldState.c_str(), 1);
        unsetenv(kTestQueryEnv);
    }

    std::string At(const std::string &name) const { return work.Path() + "/" + name; }

    pid_t Pid() const { return program ? program->Pid() : 0; }

    // Runs one step; answers false (after recording why) when the scenario cannot go on.
    bool RunStep(const std::string &line)
    {
        std::vector<std::string> w = Words(line);
        const std::string &step = w[0];
        auto need = [&](size_t n) {
            if (w.size() < n + 1) {
                ADD_FAILURE() << "step needs " << n << " arguments: " << line;
                return false;
            }
            return true;
        };
        if (step == "proves:") {
            return true;
        } else if (step == "start" || step == "start-limited" || step == "start-stdin") {
            // start ARGS... / start-limited BYTES ARGS... / start-stdin NAME ARGS...: ondle in
            // the scenario's folder (a later start replaces the program, killing it if it still
            // runs); start-limited may write files of BYTES at most, start-stdin reads file NAME
            // as its standard input.
            Launch launch;
            size_t first = 1;
            if (step == "start-stdin") {
                if (!need(1))
                    return false;
                launch.argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"" + At(w[1]) + "\""};
                first = 2;
            }
            launch.argv.push_back(ONDLE_BINARY);
            if (step == "start-limited") {
                if (!need(1))
                    return false;
                launch.fileSizeLimit = std::stoll(w[1]);
                first = 2;
            }
            for (size_t i = first; i < w.size(); i++)
                launch.argv.push_back(Unquote(w[i]));
            launch.folder = work.Path();
            launch.output = log;
            program = std::make_unique<Program>(launch);
            EXPECT_TRUE(program->Started());
            return program->Started();
        } else if (step == "window") {
            // window TITLE: waits for the program's window of that title; later input goes there.
            std::string title = Rest(line);
            window = FindWindow(Pid(), title, kWait);
            EXPECT_FALSE(window.empty()) << "no window titled '" << title << "'; shown: " << Shown();
            return !window.empty();
        } else if (step == "close-window") {
            // close-window TITLE: the program's window of that title is asked to close, as its
            // close box in a window manager's frame would ask.
            std::string title = Rest(line);
            std::string found = FindWindow(Pid(), title, kWait);
            EXPECT_FALSE(found.empty()) << "no window titled '" << title << "'; shown: " << Shown();
            if (found.empty())
                return false;
            EXPECT_EQ(kit_private::testing::x11_send_close_request(std::stoul(found)), B_OK);
        } else if (step == "gone") {
            std::string title = Rest(line);
            EXPECT_TRUE(WindowGone(Pid(), title, kWait)) << "window '" << title << "' stays";
        } else if (step == "key") {
            Keys(window, std::vector<std::string>(w.begin() + 1, w.end()));
        } else if (step == "type") {
            Type(window, Rest(line));
        } else if (step == "menu") {
            // menu X Y X Y ...: clicks along a menu path (window-relative points); before each
            // click after the first, waits until the menu opened by the one before shows there.
            if (w.size() < 3 || w.size() % 2 != 1) {
                ADD_FAILURE() << "menu needs pairs of coordinates: " << line;
                return false;
            }
            for (size_t i = 1; i + 1 < w.size(); i += 2) {
                int x = std::stoi(w[i]), y = std::stoi(w[i + 1]);
                std::string next;
                if (i + 3 < w.size())
                    next = Pixels(std::stoi(w[i + 2]) - 4, std::stoi(w[i + 3]) - 4, 8, 8);
                Click(window, x, y);
                if (!next.empty()) {
                    int nx = std::stoi(w[i + 2]), ny = std::stoi(w[i + 3]);
                    bool shown = Eventually([&] { return Pixels(nx - 4, ny - 4, 8, 8) != next; }, kWait);
                    EXPECT_TRUE(shown) << "no menu showed at " << nx << "," << ny;
                    if (!shown)
                        return false;
                }
            }
        } else if (step == "click") {
            if (!need(2))
                return false;
            Click(window, std::stoi(w[1]), std::stoi(w[2]), w.size() > 3 ? std::stoi(w[3]) : 1);
        } else if (step == "file") {
            // file NAME "BYTES": the file comes to hold exactly those bytes.
            if (!need(2))
                return false;
            std::string want = Unquote(w[2]);
            bool same = Eventually([&] { return ReadText(At(w[1])) == want; }, kWait);
            EXPECT_TRUE(same) << w[1] << " holds \"" << Printable(ReadText(At(w[1]))) << "\", not \""
                              << Printable(want) << "\"";
        } else if (step == "file-same") {
            // file-same NAME OTHER: the file comes to hold the same bytes as OTHER.
            if (!need(2))
                return false;
            bool same = Eventually([&] { return ReadText(At(w[1])) == ReadText(At(w[2])); }, kWait);
            EXPECT_TRUE(same) << w[1] << " (" << fs::file_size(At(w[1])) << " bytes) differs from " << w[2];
        } else if (step == "file-has") {
            // file-has NAME "TEXT": the file comes to hold that text somewhere.
            if (!need(2))
                return false;
            std::string want = Unquote(w[2]);
            bool has = Eventually([&] { return ReadText(At(w[1])).find(want) != std::string::npos; }, kWait);
            EXPECT_TRUE(has) << w[1] << " holds \"" << Printable(ReadText(At(w[1]))) << "\", without \""
                             << Printable(want) << "\"";
        } else if (step == "save-until") {
            // save-until NAME "TEXT": saves (Alt+S) again and again until the file holds that
            // text, for output that arrives in the document while the scenario goes on.
            if (!need(2))
                return false;
            std::string want = Unquote(w[2]);
            bool has = Eventually(
                [&] {
                    Keys(window, {"alt+s"});
                    return ReadText(At(w[1])).find(want) != std::string::npos;
                },
                2 * kWait);
            EXPECT_TRUE(has) << w[1] << " holds \"" << Printable(ReadText(At(w[1]))) << "\", without \""
                             << Printable(want) << "\"";
        } else if (step == "retry-key") {
            // retry-key "TITLE" KEYS...: sends the keys until a window of that title shows (for
            // commands that find nothing until output has arrived).
            if (!need(2))
                return false;
            std::string title = Unquote(w[1]);
            std::string found;
            for (int i = 0; i < 15 && found.empty(); i++) {
                Keys(window, std::vector<std::string>(w.begin() + 2, w.end()));
                found = FindWindow(Pid(), title, std::chrono::seconds(2));
            }
            EXPECT_FALSE(found.empty()) << "no window titled '" << title << "'; shown: " << Shown();
            if (found.empty())
                return false;
            window = found;
        } else if (step == "mime") {
            if (!need(2))
                return false;
            std::string want = Unquote(w[2]);
            bool same = Eventually([&] { return MimeType(At(w[1])) == want; }, kWait);
            EXPECT_TRUE(same) << w[1] << " has type '" << MimeType(At(w[1])) << "', not '" << want << "'";
        } else if (step == "write") {
            // write NAME "BYTES": changes the file on disk behind the program's back.
            if (!need(2))
                return false;
            std::ofstream(At(w[1]), std::ios::binary | std::ios::trunc) << Unquote(w[2]);
        } else if (step == "remove") {
            if (!need(1))
                return false;
            fs::remove(At(w[1]));
        } else if (step == "sh") {
            // sh COMMAND...: a shell command line in the scenario's folder, which must succeed
            // ($PID: the program's process, $ONDLE: its binary).
            int status = 0;
            std::string command = Rest(line);
            for (size_t at; (at = command.find("$PID")) != std::string::npos;)
                command.replace(at, 4, std::to_string(Pid()));
            for (size_t at; (at = command.find("$ONDLE")) != std::string::npos;)
                command.replace(at, 6, ONDLE_BINARY);
            std::string out = Shell(command, &status, work.Path());
            EXPECT_EQ(status, 0) << line << ": " << out;
        } else if (step == "wait-file") {
            if (!need(1))
                return false;
            bool there = Eventually([&] { return fs::exists(At(w[1])); }, 3 * kWait);
            EXPECT_TRUE(there) << w[1] << " did not appear";
        } else if (step == "process" || step == "no-process") {
            // process PATTERN...: a process of the program's own (a descendant) whose command
            // line matches (pgrep -f; the rest of the line) comes to run / no-process: none is
            // left. Other runs of the suite on the machine have processes of the same names.
            if (!need(1))
                return false;
            std::string pattern = Rest(line);
            bool wanted = step == "process";
            bool held = Eventually([&] { return !Descendants(pattern).empty() == wanted; }, kWait);
            EXPECT_TRUE(held) << (wanted ? "no process matches " : "a process still matches ") << pattern;
        } else if (step == "kill-process") {
            // kill-process SIGNAL PATTERN...: sends the signal to the program's descendants whose
            // command line matches, as another program on the machine would; one at least.
            if (!need(2))
                return false;
            std::string pattern = Rest(Rest(line));
            std::vector<pid_t> found = Descendants(pattern);
            EXPECT_FALSE(found.empty()) << "no process of the program matches " << pattern;
            for (pid_t p : found)
                kill(p, SignalNumber(w[1]));
        } else if (step == "signal") {
            if (!need(1))
                return false;
            program->Signal(SignalNumber(w[1]));
        } else if (step == "exit") {
            // exit CODE: the program ends by itself with that status.
            if (!need(1))
                return false;
            int status = program->WaitForExit(kWait);
            EXPECT_EQ(status, std::stoi(w[1])) << "the program " << (status < 0 ? "did not end" : "ended otherwise");
        } else if (step == "running") {
            EXPECT_TRUE(program->Running()) << "the program has ended";
        } else if (step == "clip-set" || step == "primary-set") {
            // clip-set NAME / primary-set NAME: another X client (xclip) owns the clipboard / the
            // PRIMARY selection with the file's bytes.
            if (!need(1))
                return false;
            const std::string selection = step == "clip-set" ? "clipboard" : "primary";
            int status = 0;
            Shell("xclip -selection " + selection + " -i < '" + At(w[1]) + "' >/dev/null 2>&1", &status);
            EXPECT_EQ(status, 0) << "xclip could not take the " << selection << " selection";
        } else if (step == "clip-is" || step == "primary-is") {
            // clip-is "TEXT" / clip-is @NAME: another X client (xclip) comes to read exactly that
            // text, or the bytes of file NAME, from the clipboard; primary-is: from PRIMARY.
            if (!need(1))
                return false;
            const std::string selection = step == "clip-is" ? "clipboard" : "primary";
            std::string want = w[1][0] == '@' ? ReadText(At(w[1].substr(1))) : Unquote(w[1]);
            std::string got;
            bool same = Eventually([&] {
                got = xprogram::Run({"timeout", "10", "xclip", "-selection", selection, "-o"});
                return got == want;
            }, kWait);
            EXPECT_TRUE(same) << "the " << selection << " selection gives " << got.size() << " bytes \""
                              << Printable(got) << "\", not " << want.size() << " bytes \"" << Printable(want)
                              << "\"";
        } else if (step == "drop") {
            // drop X Y NAME...: another X client drags the files in and drops them at x, y of
            // the window (XDND).
            if (!need(3))
                return false;
            std::vector<std::string> paths;
            for (size_t i = 3; i < w.size(); i++)
                paths.push_back(At(w[i]));
            xprogram::Run({"xdotool", "mousemove", "--window", window, w[1], w[2]});
            EXPECT_EQ(kit_private::testing::x11_drop_files(std::stoul(window), std::stoi(w[1]), std::stoi(w[2]), paths),
                      B_OK)
                << "the window did not take the drop";
        } else if (step == "kroo") {
            // kroo: the keyboard relay starts in a terminal of its own (a pseudo-terminal whose
            // other side the scenario writes to) and waits for keys.
            relay = std::make_unique<Relay>(KROO_BINARY, work.Path(), log);
            EXPECT_TRUE(relay->Started()) << "kroo did not start";
            bool greeted = Eventually([&] { return relay->Output().find("Press <Esc> <q>") != std::string::npos; });
            EXPECT_TRUE(greeted) << "kroo says: " << Printable(relay->Output());
            return greeted;
        } else if (step == "kroo-type") {
            // kroo-type "BYTES": typed at kroo's terminal.
            if (!need(1))
                return false;
            relay->Write(Unquote(w[1]));
        } else if (step == "status-until" || step == "line-until") {
            // status-until TITLE "TEXT": the status bar of a window whose title has TITLE in it
            // comes to show a message with TEXT in it; line-until TITLE N: its line field comes
            // to show N (read through the program's test query).
            if (!need(2))
                return false;
            std::string title = Unquote(w[1]), want = Unquote(w[2]);
            bool line = step == "line-until";
            std::vector<QueriedWindow> seen;
            bool held = Eventually([&] {
                seen = Query();
                for (const QueriedWindow &q : seen)
                    if (q.title.find(title) != std::string::npos &&
                        (line ? q.line == want : q.status.find(want) != std::string::npos))
                        return true;
                return false;
            }, kWait);
            std::string shown;
            for (const QueriedWindow &q : seen)
                shown += " '" + q.title + "': \"" + Printable(q.status) + "\" line " + q.line + ";";
            EXPECT_TRUE(held) << "no window titled with '" << title << "' shows " << (line ? "line " : "")
                              << "\"" << Printable(want) << "\"; the query answers" << shown;
        } else if (step == "wheel") {
            // wheel MODIFIER X Y BUTTON: a wheel turn (button 4 up, 5 down) at x, y of the
            // window with the modifier key (ctrl, shift, ...) held.
            if (!need(4))
                return false;
            xprogram::Run({"xdotool", "mousemove", "--sync", "--window", window, w[2], w[3], "keydown", w[1], "click", w[4],
                 "keyup", w[1]});
        } else if (step == "region-snap") {
            // region-snap X Y W H: remembers the window's pixels in that rectangle.
            if (!need(4))
                return false;
            region = {std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3]), std::stoi(w[4])};
            snapshot = Pixels(region[0], region[1], region[2], region[3]);
            EXPECT_FALSE(snapshot.empty()) << "the window's pixels could not be read";
        } else if (step == "region-changed") {
            // region-changed: the remembered rectangle comes to show other pixels.
            bool changed = Eventually(
                [&] { return Pixels(region[0], region[1], region[2], region[3]) != snapshot; }, kWait);
            EXPECT_TRUE(changed) << "the region's pixels stay as they were";
        } else if (step == "pixel-not") {
            // pixel-not X Y RRGGBB: the screen pixel at window-relative x, y is not that colour.
            if (!need(3))
                return false;
            std::string colour = Pixel(std::stoi(w[1]), std::stoi(w[2]));
            EXPECT_NE(colour, w[3]) << "pixel at " << w[1] << "," << w[2];
        } else {
            ADD_FAILURE() << "unknown step: " << line;
            return false;
        }
        return !HasFatalFailure();
    }

    // Each window's title and status bar, as the program's test query answers them now; empty
    // when it does not answer within a few seconds.
    std::vector<QueriedWindow> Query()
    {
        std::vector<QueriedWindow> windows;
        status_t status = B_ERROR;
        BMessenger editor(ONDLE_APP_SIGNATURE, Pid(), &status);
        if (status != B_OK)
            return windows;
        BMessage query(MSG_TEST_QUERY);
        const int64 serial = ++querySerial;
        query.AddInt64(kFieldQuerySerial, serial);
        if (editor.SendMessage(&query, nullptr, 2000000) != B_OK)
            return windows;
        const std::string head = "query " + std::to_string(serial) + "\n";
        std::string text;
        if (!Eventually([&] { return (text = ReadText(answers)).rfind(head, 0) == 0; },
                        std::chrono::seconds(5 * kSlower)))
            return windows;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            size_t space = line.find(' ');
            std::string key = line.substr(0, space);
            std::string value;
            for (size_t i = space == std::string::npos ? line.size() : space + 1; i < line.size(); i++) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    value += line[i + 1] == 'n' ? '\n' : line[i + 1];
                    i++;
                } else
                    value += line[i];
            }
            if (key == "window")
                windows.push_back({value, "", "", ""});
            else if (windows.empty())
                continue;
            else if (key == "status")
                windows.back().status = value;
            else if (key == "line")
                windows.back().line = value;
            else if (key == "column")
                windows.back().column = value;
        }
        return windows;
    }

    // Starts the window manager (twm with the suite's own settings) on the scenario's display;
    // true once it manages the screen (it has taken the root window's redirection).
    bool StartWindowManager(const std::string &manager)
    {
        // The program is started by path.
        std::string path = manager.find('/') == std::string::npos ? Which(manager) : manager;
        if (path.empty())
            return false;
        Launch launch;
        launch.argv = {path};
        if (manager == "twm")
            launch.argv = {path, "-f", std::string(E2E_SCENARIOS) + "/../twmrc"};
        launch.output = work.Path() + "/.wm.log";
        windowManager = std::make_unique<Program>(launch);
        return windowManager->Started() && Eventually([] { return ScreenManaged(); }, kWait);
    }

    // The path of a program found on PATH; "" when there is none.
    static std::string Which(const std::string &name)
    {
        std::string found = xprogram::Run({"sh", "-c", "command -v \"$0\"", name});
        return found.substr(0, found.find('\n'));
    }

    // Whether a window manager holds the root window's substructure redirection (read from the
    // root's event masks; asking for the redirection would race with the manager's own request).
    static bool ScreenManaged()
    {
        Display *x11 = XOpenDisplay(nullptr);
        if (x11 == nullptr)
            return false;
        XWindowAttributes attributes{};
        bool managed = XGetWindowAttributes(x11, DefaultRootWindow(x11), &attributes) != 0 &&
                       (attributes.all_event_masks & SubstructureRedirectMask) != 0;
        XCloseDisplay(x11);
        return managed;
    }

    // The program's descendants whose command line matches pattern (as pgrep -f matches).
    std::vector<pid_t> Descendants(const std::string &pattern)
    {
        std::vector<pid_t> out;
        std::istringstream listed(xprogram::Run({"pgrep", "-f", pattern}));
        for (pid_t p; listed >> p;) {
            // Up the parent chain to the program, or to the first process.
            for (pid_t at = p; at > 1;) {
                std::string stat = ReadText("/proc/" + std::to_string(at) + "/stat");
                size_t close = stat.rfind(')');
                if (close == std::string::npos)
                    break;
                std::istringstream fields(stat.substr(close + 2));
                char state;
                pid_t parent = 0;
                fields >> state >> parent;
                if (parent == Pid()) {
                    out.push_back(p);
                    break;
                }
                at = parent;
            }
        }
        return out;
    }

    std::string Shown()
    {
        std::string out;
        for (const std::string &t : WindowTitles(Pid()))
            out += "'" + t + "' ";
        return out;
    }

    // The window's pixels in a rectangle, as 0xRRGGBB words in rows ("" when unreadable).
    std::string Pixels(int x, int y, int width, int height)
    {
        Display *x11 = XOpenDisplay(nullptr);
        if (x11 == nullptr)
            return "";
        std::string pixels;
        // Read from the root window, so that menus and popups over (or beside) the window count.
        Window root = DefaultRootWindow(x11);
        Window child;
        int rx = 0, ry = 0;
        XTranslateCoordinates(x11, std::stoul(window), root, x, y, &rx, &ry, &child);
        XImage *image = XGetImage(x11, root, rx, ry, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (image != nullptr) {
            for (int row = 0; row < height; row++)
                for (int column = 0; column < width; column++) {
                    unsigned long p = XGetPixel(image, column, row) & 0xFFFFFF;
                    pixels.append(reinterpret_cast<const char *>(&p), 3);
                }
            XDestroyImage(image);
        }
        XCloseDisplay(x11);
        return pixels;
    }

    // The colour (RRGGBB) of the window's pixel at x, y.
    std::string Pixel(int x, int y)
    {
        std::string p = Pixels(x, y, 1, 1);
        if (p.size() != 3)
            return "";
        char buffer[8];
        snprintf(buffer, sizeof buffer, "%02X%02X%02X", static_cast<unsigned char>(p[2]),
                 static_cast<unsigned char>(p[1]), static_cast<unsigned char>(p[0]));
        return buffer;
    }

    std::unique_ptr<OwnDisplay> display;
    std::unique_ptr<Program> program;
    std::unique_ptr<Program> windowManager;
    std::unique_ptr<Relay> relay;
    TempDir work;
    std::string source;
    std::string log;
    std::string runtime;
    std::string oldRuntime;
    std::string oldState;
    std::string answers;
    int64 querySerial = 0;
    std::string window;
    std::vector<int> region = {0, 0, 1, 1};
    std::string snapshot;
};

TEST_P(Scenario, Holds)
{
    std::istringstream script(ReadText(source + "/script"));
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        number++;
        if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t") == std::string::npos)
            continue;
        SCOPED_TRACE("script line " + std::to_string(number) + ": " + line);
        if (!RunStep(line))
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(E2E, Scenario, testing::ValuesIn(ScenarioNames()),
                         [](const testing::TestParamInfo<std::string> &info) {
                             std::string name;
                             for (char c : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
