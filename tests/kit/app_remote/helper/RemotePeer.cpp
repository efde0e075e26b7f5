// The other process of the cross-process tests.
//
//   remote_peer listen <signature>   an application with that signature: prints "ready" once it
//                                    listens, then one line per message received ("bye" and
//                                    quits on 'QUIT')
//   remote_peer report <file>        writes its arguments, environment and open descriptors to
//                                    the file and exits with status 3
//   remote_peer pause                waits for a signal

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/app/Application.h"
#include "kit/app/Message.h"

extern char **environ;

namespace {

// Writes the four bytes of a code as characters, the highest first: 0x51554954 gives "QUIT".
std::string code_text(uint32 code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((code >> shift) & 0xFF);
    return text;
}

// "what=TEST Name/TYPE=value ...", nested messages in braces.
std::string describe(const BMessage &message)
{
    std::string text = "what=" + code_text(message.what);
    const char *name;
    type_code type;
    int32 count;
    // Walks the fields by index until GetInfo fails, which is how the end of the message shows.
    for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
        text += std::string(" ") + name + "/" + code_text(type) + "=";
        for (int32 k = 0; k < count; k++) {
            if (k > 0)
                text += ",";
            int32 value;
            const char *string;
            BMessage nested;
            // The type is compared before the lookup, so each Find call runs for its own type
            // alone. Other types and failed lookups both end as "?", which keeps the number of
            // comma-separated items equal to the field's count. A nested message is described by
            // the same function, to whatever depth it has.
            if (type == B_INT32_TYPE && message.FindInt32(name, k, &value) == B_OK)
                text += std::to_string(value);
            else if (type == B_STRING_TYPE && message.FindString(name, k, &string) == B_OK)
                text += string;
            else if (type == B_MESSAGE_TYPE && message.FindMessage(name, k, &nested) == B_OK)
                text += "{" + describe(nested) + "}";
            else
                text += "?";
        }
    }
    return text;
}

class Peer : public BApplication {
public:
    explicit Peer(const char *signature) : BApplication(signature) {}
    void ReadyToRun() override
    {
        // The process id follows the word, as in "ready 4242", so a reader has to match the start
        // of the line and not all of it.
        printf("ready %d\n", static_cast<int>(getpid()));
        // Standard output is fully buffered when it is a pipe. Without a flush after each line the
        // reader would wait for text still held in this process.
        fflush(stdout);
    }
    void MessageReceived(BMessage *message) override
    {
        if (message->what == 'QUIT') {
            printf("bye\n");
            fflush(stdout);
            // Quitting goes through the message queue, so Run() returns in main and the process
            // ends with status 0 after "bye" has been written.
            PostMessage(B_QUIT_REQUESTED);
            return;
        }
        printf("%s\n", describe(*message).c_str());
        fflush(stdout);
    }
};

// Answers 3 when the file was written and 1 when it could not be opened, so a parent can tell the
// two apart by the exit code.
int report(const char *file)
{
    FILE *out = fopen(file, "w");
    if (out == nullptr)
        return 1;
    // Listing the folder takes a descriptor of its own, and so does the output file. Both are left
    // out below, so the list shows what was already open when the function began.
    DIR *fds = opendir("/proc/self/fd");
    int own = fds != nullptr ? dirfd(fds) : -1;
    std::vector<int> open;
    while (fds != nullptr) {
        struct dirent *item = readdir(fds);
        if (item == nullptr)
            break;
        if (item->d_name[0] == '.')
            continue;
        int fd = atoi(item->d_name);
        if (fd != own && fd != fileno(out))
            open.push_back(fd);
    }
    if (fds != nullptr)
        closedir(fds);
    // The folder's order is not defined; sorting gives the file a stable order that can be
    // compared.
    std::sort(open.begin(), open.end());
    for (int fd : open)
        fprintf(out, "fd:%d\n", fd);
    std::vector<std::string> env;
    for (char **entry = environ; *entry != nullptr; entry++)
        env.push_back(*entry);
    std::sort(env.begin(), env.end());
    for (const std::string &entry : env)
        fprintf(out, "env:%s\n", entry.c_str());
    fclose(out);
    return 3;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "listen") == 0) {
        Peer peer(argv[2]);
        peer.Run();
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "report") == 0) {
        // The arguments go to the file too, after the descriptors are listed.
        int status = report(argv[2]);
        // Appends, because report() has written and closed the file already. The loop starts at 0,
        // so the first "arg:" line is the program name, followed by "report" and the file.
        FILE *out = fopen(argv[2], "a");
        for (int i = 0; out != nullptr && i < argc; i++)
            fprintf(out, "arg:%s\n", argv[i]);
        if (out != nullptr)
            fclose(out);
        return status;
    }
    if (argc == 2 && strcmp(argv[1], "pause") == 0) {
        // pause() returns after a handled signal, so the loop goes back to waiting; a signal whose
        // default action is to terminate ends the process.
        for (;;)
            pause();
    }
    fprintf(stderr, "usage: remote_peer listen <signature> | report <file> | pause\n");
    return 2;
}
