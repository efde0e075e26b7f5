// Shell mode: Enter on a "$" line, running the command under /bin/sh in its own process group,
// the reader thread that streams the output into the document, signals, and ending a run when
// the document goes away.

#include "document/UBuffer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "messages/Messages.h"
#include "document/ShellEnv.h"
#include "document/ShellRun.h"
#include "kit/app/Beep.h"
#include "kit/app/Message.h"
#include "kit/kernel/OS.h"
#include "store/NTree.h"

namespace {

const int32 kCommandBytes = 32768;   // cmdline
const int32 kCommandLimit = 32760;   // bytes of a command kept
const int32 kLineLimit = 200;        // bytes of a '$' line read
const size_t kChunk = 32768;         // bytes of output per insertion
const int kPipeSize = 1 << 20;       // asked for; the system may grant less
const int32 kBulkMinimum = 256;      // below this, plain AddChar is as fast
const int kGraceMs = 2000;           // a terminated group's time to end before it is killed
// The report is dropped rather than wait longer for room in a window's full queue.
const bigtime_t kReportTimeout = 5000000;

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Waits until the child has ended or stopFd fires; answers true when the child ended.
bool WaitChildOrStop(int pidFd, int stopFd)
{
    struct pollfd fds[2] = {{pidFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int r = poll(fds, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return true;  // cannot wait on it: fall back to waitpid
        if (fds[0].revents != 0)
            return true;
        if (fds[1].revents != 0)
            return false;
    }
}

// Terminates the command's group, gives it kGraceMs to end, then kills what is left.
void EndGroup(pid_t child, int pidFd)
{
    kill(-child, SIGTERM);
    kill(-child, SIGCONT);  // a stopped group must wake to take the signal
    if (pidFd >= 0) {
        struct pollfd fd = {pidFd, POLLIN, 0};
        int r;
        do
            r = poll(&fd, 1, kGraceMs);
        while (r < 0 && errno == EINTR);
        if (r > 0)
            return;
    }
    kill(-child, SIGKILL);
}

}  // namespace

int32 Buff::AddBulk(int32 i, const char *text, int32 n)
{
    if (n <= 0 || text == nullptr)
        return 0;
    ntree *tree = dynamic_cast<ntree *>(root);
    if (tree == nullptr || n < kBulkMinimum)
        return AddChar(i, text, n, 0);
    const int32 p = Pos(i) < 1 ? 1 : (Pos(i) > Size() - 1 ? Size() - 1 : Pos(i));
    MoveTo(i, p);
    PushDelete(p, p + n);
    now++;
    const int32 r = tree->Load(text, n, p);
    if (r == 0)
        return AddCharReal(i, text, n);  // the record above covers it all the same
    Balance(&root);
    Change(1);
    return r;
}

bool Buff::ShellNewline(BLooper *win)
{
    ShowStatus(win, "Executing");
    const int32 p = Pos(cur);
    nplace *s = p >= 1 ? root->FindPrev(PLACE_LINE_MARK, p - 1) : nullptr;
    if (s == nullptr) {
        printf("no start line\n");
        return false;
    }
    const int32 sPos = s->pos;
    nplace *e = root->FindNext(PLACE_LINE_MARK, p, 1);
    if (e == nullptr) {
        printf("no stop line\n");
        return false;
    }
    int32 ePos = e->pos;
    int32 n = ePos - sPos - 1;
    if (n > kLineLimit)
        n = kLineLimit;
    char line[kLineLimit + 1];
    const int32 got = n > 0 ? Fetch(line, n, sPos + 1) : 0;
    line[got > 0 ? got : 0] = 0;
    if (line[0] != '$')
        return false;
    // A lone "$" runs nothing, and a command refused because one runs already changes nothing:
    // either way the output point stays where a running command's output is landing.
    if (line[1] == 0)
        return true;
    if (reader != 0) {
        MyExec(win, kShellPoint, line + 1);
        return true;
    }
    if (ePos >= Size() - 1) {
        // The command line ends the text: give it a line end of its own first, so the output
        // starts on the next line instead of running on from the command.
        MoveTo(kScratchPlace, Size() - 1);
        AddChar(kScratchPlace, "\n", 1, 0);
        MoveTo(kScratchPlace, -1);
        ePos = Size() - 2;
    }
    MoveTo(kShellPoint, ePos + 1);
    MyExec(win, kShellPoint, line + 1);
    return true;
}

int32 Buff::CtrlChar(int32 code)
{
    if (pid == 0)
        return 0;
    const int sig = code == int32(MSG_INTERRUPT) ? SIGINT : SIGTERM;
    // The command runs in its own group, so make and every pipeline under it get the signal.
    kill(-pid_t(pid), sig);
    return 0;
}

void Buff::CollectRun()
{
    // Called with reader 0: the last run's reader has collected its child and is at most posting
    // its report, without the lock.
    if (shellrun == nullptr)
        return;
    wait_for_thread(shellrun->thread, nullptr);
    close(shellrun->stopFd);
    delete shellrun;
    shellrun = nullptr;
}

int32 Buff::MyExec(BLooper *win, int32 /* place: always the shell output point */, const char *command)
{
    if (command == nullptr || command[0] == 0)
        return 0;
    execwin = win;
    if (reader != 0) {
        ShowStatus(win, "Shell already in use");
        return 0;
    }
    CollectRun();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        // Without a pipe the command cannot run; every other document goes on as it was.
        printf("NO PIPE!\n");
        fflush(stdout);
        beep();
        ShowStatus(win, "Couldn't start the command");
        return 0;
    }
    // A roomier pipe lets a fast command run on while a chunk is being inserted.
    fcntl(fds[0], F_SETPIPE_SZ, kPipeSize);
    const int stopFd = eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
        close(fds[0]);
        close(fds[1]);
        beep();
        ShowStatus(win, "Couldn't start the command");
        return 0;
    }
    if (cmdline == nullptr)
        cmdline = static_cast<char *>(malloc(kCommandBytes));
    strncpy(cmdline, command, kCommandLimit);
    cmdline[kCommandLimit] = 0;

    // Everything the child needs is prepared here: after fork it may call only
    // async-signal-safe functions.
    fflush(stdout);
    fflush(stderr);
    static const char kArgh[] = "ARGH! DON'T RETURN!!\n";
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    char *const argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"), cmdline, nullptr};
    // Signals stay blocked from before the fork until the child has its default dispositions:
    // a blocked signal is kept pending even where the editor ignores it, so an interrupt sent
    // at once still reaches the command instead of being lost to an inherited SIG_IGN.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        const int defaults[] = {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGCHLD, SIGHUP, SIGTSTP,
                                SIGTTIN, SIGTTOU};
        for (int sig : defaults)
            sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execv("/bin/sh", argv);
        ssize_t ignored = write(1, kArgh, sizeof kArgh - 1);
        (void)ignored;
        _exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        close(stopFd);
        beep();
        ShowStatus(win, "Couldn't start the command");
        return 0;
    }
    // Also set here, so a signal sent before the child has run already finds its group.
    setpgid(child, child);

    pipe[0] = fds[0];
    pipe[1] = 0;
    pid = int32(child);

    ShellRun *run = new ShellRun;
    run->doc = this;
    run->readFd = fds[0];
    run->stopFd = stopFd;
    run->child = child;
    run->window = BMessenger(win);
    shellrun = run;

    const thread_id thread = spawn_thread(ReaderFunc, "Reader", B_NORMAL_PRIORITY, run);
    if (thread < 0 || resume_thread(thread) != B_OK) {
        printf("massive failure in %s (%d)!\n", "UBuffer", __LINE__);
        // Nobody would read the output: end the command and collect it now.
        int pidFd = OpenPidFd(child);
        EndGroup(child, pidFd);
        if (pidFd >= 0)
            close(pidFd);
        waitpid(child, nullptr, 0);
        close(fds[0]);
        close(stopFd);
        pipe[0] = 0;
        pid = 0;
        reader = 0;
        shellrun = nullptr;
        delete run;
        return 0;
    }
    run->thread = thread;
    reader = thread;
    return 0;
}

status_t Buff::ReaderFunc(void *arg)
{
    ShellRun *run = static_cast<ShellRun *>(arg);
    Buff *doc = run->doc;
    const int pidFd = OpenPidFd(run->child);
    char *chunk = static_cast<char *>(malloc(kChunk));

    struct pollfd fds[2] = {{run->readFd, POLLIN, 0}, {run->stopFd, POLLIN, 0}};
    for (;;) {
        const int r = poll(fds, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (fds[1].revents != 0 || run->stopping.load())
            break;
        const ssize_t n = read(run->readFd, chunk, kChunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;  // end of output (or an error, which ends it the same way)
        // Fresh memory is faulted in here, not under the lock where a typed key would wait.
        ntree::PrepareLoad();
        doc->Lock();
        if (!run->stopping.load()) {
            doc->Capture();
            doc->PushMarker(10);
            doc->AddBulk(kShellPoint, chunk, int32(n));
            doc->TX(PORT_RELAYOUT, 0, -1);
        }
        doc->Unlock();
    }
    close(run->readFd);
    free(chunk);

    // Wait for the shell to end without collecting it yet: until the document has cleared pid
    // under its lock, the group id must stay taken, so a signal cannot reach a stranger.
    bool ended = !run->stopping.load();
    if (ended && pidFd >= 0)
        ended = WaitChildOrStop(pidFd, run->stopFd);
    siginfo_t info;
    memset(&info, 0, sizeof info);
    if (ended && !run->stopping.load()) {
        while (waitid(P_PID, id_t(run->child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
    } else {
        // The document is going away: end the whole group and collect it.
        EndGroup(run->child, pidFd);
        if (pidFd >= 0)
            close(pidFd);
        while (waitpid(run->child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return B_OK;
    }
    if (pidFd >= 0)
        close(pidFd);

    const int code = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    bool failed = false;
    const std::string report = ShellReportForCode(code, &failed);
    if (failed)
        beep();

    doc->Lock();
    while (waitpid(run->child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (!run->stopping.load()) {
        doc->pid = 0;
        doc->pipe[0] = 0;
        doc->Capture();
        doc->PushMarker(10);
        doc->AddChar(kShellPoint, report.data(), int32(report.size()), 0);
        doc->TX(PORT_RELAYOUT, 0, -1);
        doc->reader = 0;
    }
    const bool post = !run->stopping.load();
    // The run stays alive until this thread has been waited for, so its messenger may be used
    // after the lock is released.
    doc->Unlock();
    // Posted without the document's lock: a window waiting for that lock must never have to
    // make room in its queue for us. A window closed meanwhile does not get the report.
    if (post) {
        BMessage message(MSG_STATUS_TEXT);
        message.AddString(FIELD_TEXT, report.c_str());
        run->window.SendMessage(&message, nullptr, kReportTimeout);
    }
    return B_OK;
}

void Buff::StopShell()
{
    ShellRun *run = shellrun;
    if (run == nullptr)
        return;
    Lock();
    // reader is cleared, under the lock, only after the child has been collected: while it is
    // set, the child's group id is still ours to signal.
    if (reader != 0) {
        run->stopping.store(true);
        kill(-run->child, SIGTERM);
        const uint64 one = 1;
        ssize_t ignored = write(run->stopFd, &one, sizeof one);
        (void)ignored;
    }
    Unlock();
    // The reader may be waiting for the lock to insert a chunk: let it have the lock while we
    // wait for it, then take it back as often as we held it.
    int32 held = 0;
    while (IsLocked()) {
        Unlock();
        held++;
    }
    wait_for_thread(run->thread, nullptr);
    while (held-- > 0)
        Lock();
    // The reader closed the pipe's read end; it is not closed again.
    pipe[0] = 0;
    pipe[1] = 0;
    pid = 0;
    reader = 0;
    close(run->stopFd);
    delete run;
    shellrun = nullptr;
}
