// The command line: the files to open, each maybe at a line, and standard input as a document.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "app/OndleApplication.h"
#include "app/Options.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "kit/storage/File.h"
#include "messages/Messages.h"
#include "window/OndleWindow.h"

namespace {

// Standard input is a pipe or a terminal as often as a file, and documents load from files: its
// bytes are copied to an anonymous file in memory first. Answers that file's descriptor, at its
// start, or -1.
int CopyInput(const char *path)
{
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    int copy = memfd_create("ondle-standard-input", MFD_CLOEXEC);
    char buffer[64 * 1024];
    bool ok = copy >= 0;
    while (ok) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(copy, buffer + done, static_cast<size_t>(n - done));
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    close(in);
    if (!ok || lseek(copy, 0, SEEK_SET) != 0) {
        if (copy >= 0)
            close(copy);
        return -1;
    }
    return copy;
}

}  // namespace

void OndleApplication::ArgvReceived(int32 argc, char **argv)
{
    // main has answered --help, --version and bad options already; what reaches here opens.
    OndleOptions options = ParseOndleOptions(argc, argv);
    Buff *first = nullptr;
    int32 firstLine = 0;
    int32 failed = 0;
    struct Placed {
        Buff *doc;
        int32 line;
    };
    std::vector<Placed> placed;
    for (const OndleOpen &open : options.opens) {
        Buff *doc = nullptr;
        if (open.standardInput) {
            // Read to its end before anything shows, as a file would be; the document is
            // untitled and modified, and Save asks for a name.
            doc = NewBuff();
            int copy = CopyInput(fStandardInput.c_str());
            char path[64];
            snprintf(path, sizeof path, "/proc/self/fd/%d", copy);
            BFile input;
            if (copy >= 0)
                input.SetTo(path, B_READ_ONLY);
            if (input.InitCheck() != B_OK) {
                printf("Ondle:<sniff> Couldn't read standard input\n");
            } else if (LockLoop(doc)) {
                doc->GetFile(&input);
                // The piped text exists nowhere else: the document counts as unsaved, so
                // closing it or quitting asks before the text is lost.
                if (doc->Size() > 2)
                    doc->Change(1);
                doc->Unlock();
            }
            if (copy >= 0)
                close(copy);
        } else {
            doc = GetBuff(open.path.c_str());
        }
        if (doc == nullptr) {
            failed++;
        } else if (first == nullptr) {
            first = doc;
            firstLine = open.line;
        } else if (open.line > 0) {
            placed.push_back({doc, open.line});
        }
    }
    if (failed > 0) {
        printf("Try using a more explicit pathname\n");
        fflush(stdout);
    }
    if (first != nullptr) {
        OndleWindow *win = OpenWin(winframe, first);
        GoToLine(first, win, firstLine);
    } else {
        MakePerfect();
    }
    for (const Placed &p : placed)
        GoToLine(p.doc, nullptr, p.line);
}

void OndleApplication::GoToLine(Buff *doc, OndleWindow *win, int32 line)
{
    if (doc == nullptr || line <= 0)
        return;
    BMessage go(MSG_GOTO_LINE_NUMBER);
    go.AddPointer(FIELD_OWIN, win);
    go.AddInt32(FIELD_POS, line);
    PostTo(doc, &go);
}
