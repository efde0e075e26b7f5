// The command line: the files to open, each maybe at a line, and standard input as a document.

#include <cstdio>

#include "app/OndleApplication.h"
#include "app/Options.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "kit/storage/File.h"
#include "messages/Messages.h"
#include "window/OndleWindow.h"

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
            // untitled, and Save asks for a name.
            doc = NewBuff();
            BFile input(fStandardInput.c_str(), B_READ_ONLY);
            if (input.InitCheck() != B_OK) {
                printf("Ondle:<sniff> Couldn't read standard input\n");
            } else if (LockLoop(doc)) {
                doc->GetFile(&input);
                doc->Unlock();
            }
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
