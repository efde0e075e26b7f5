// The test query (app/TestQuery.h): each window's title and status bar, written for a test
// that drives the program from outside.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/OndleApplication.h"
#include "app/TestQuery.h"
#include "kit/app/Message.h"
#include "window/OndleWindow.h"
#include "window/StatusView.h"

namespace {

std::string Escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Writes the whole text to a fresh file beside path and moves it over path, so that a reader
// never sees half an answer.
bool WriteWhole(const std::string &path, const std::string &text)
{
    std::string fresh = path + ".new";
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bool whole = done == text.size();
    if (close(fd) != 0)
        whole = false;
    if (!whole || rename(fresh.c_str(), path.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string FormatQueryAnswer(int64 serial, const std::vector<QueriedWindow> &windows)
{
    std::string out = "query " + std::to_string(serial) + "\n";
    for (const QueriedWindow &w : windows) {
        out += "window " + Escaped(w.title) + "\n";
        out += "status " + Escaped(w.status) + "\n";
        out += "line " + Escaped(w.line) + "\n";
        out += "column " + Escaped(w.column) + "\n";
    }
    return out;
}

void OndleApplication::AnswerQuery(BMessage *message)
{
    const char *path = getenv(kTestQueryEnv);
    if (path == nullptr || path[0] == '\0')
        return;
    int64 serial = 0;
    message->FindInt64(kFieldQuerySerial, &serial);
    std::vector<QueriedWindow> windows;
    for (int32 i = 0; i < CountWins(); i++) {
        OndleWindow *win = WinAt(i);
        if (!LockLoop(win))
            continue;
        QueriedWindow w;
        w.title = win->Title();
        if (win->status != nullptr) {
            w.status = win->status->MessageText();
            w.line = win->status->yPos->Text();
            w.column = win->status->xPos->Text();
        }
        win->Unlock();
        windows.push_back(w);
    }
    if (!WriteWhole(path, FormatQueryAnswer(serial, windows)))
        fprintf(stderr, "ondle: could not write the test query's answer to %s\n", path);
}
