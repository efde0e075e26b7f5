// Shell mode: Enter on a "$" line, running the command under /bin/sh in its own process group,
// the reader thread that streams the output into the document, signals, and ending a run when
// the document goes away. A run is every process the command starts, however it detaches
// (RunProcesses.h); its output is taken only while the document may grow and memory lasts, and
// goes in through the run's inserter thread (ShellIntake.h).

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
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "messages/Messages.h"
#include "document/ShellEnv.h"
#include "document/MemoryBudget.h"
#include "document/RunProcesses.h"
#include "document/ShellIntake.h"
#include "document/ShellRun.h"
#include "kit/app/Beep.h"
#include "kit/app/Message.h"
#include "kit/kernel/ChildReaper.h"
#include "kit/kernel/OS.h"
#include "store/NTree.h"

namespace {

const int32 kCommandBytes = 32768;   // cmdline
const int32 kCommandLimit = 32760;   // bytes of a command kept
const int32 kLineLimit = 200;        // bytes of a '$' line read
const int32 kChunk = 32768;          // bytes of output read at a time
const int kPipeSize = 1 << 20;       // asked for; the system may grant less
const int32 kBulkMinimum = 256;      // below this, plain AddChar is as fast
const int kGraceMs = 2000;           // a terminated run's time to end before it is killed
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

// Ends the whole run, the shell included, and collects the shell.
void EndWhole(pid_t child, const std::string &mark)
{
    EndRun(child, mark, kGraceMs);
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    kit_private::child_collected(child);
    CollectOrphans();  // what the shell left the editor, and has ended
}

void Poke(int fd)
{
    const uint64 one = 1;
    ssize_t ignored = write(fd, &one, sizeof one);
    (void)ignored;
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
        // starts on the next line instead of running on from the command. A cursor at the end
        // moves past that line end with the insertion, onto the output point.
        MoveTo(kScratchPlace, Size() - 1);
        AddChar(kScratchPlace, "\n", 1, 0);
        MoveTo(kScratchPlace, -1);
        ePos = Size() - 2;
    }
    // A cursor on the output point would move on with every piece of output, and every key
    // typed there would land among it: each window's cursor standing there, the one where Enter
    // was pressed included, goes back to the end of the command line.
    const int32 out = ePos + 1;
    auto keepOffOutput = [this, out, ePos](int32 c) {
        if (c >= 0 && c < kPlaces && place[c] != nullptr && Pos(c) == out)
            MoveTo(c, ePos);
    };
    keepOffOutput(cur);
    for (int32 k = 0; k < stats->count; k++)
        keepOffOutput(RecordAt(k)->cursor);
    MoveTo(kShellPoint, out);
    MyExec(win, kShellPoint, line + 1);
    return true;
}

int32 Buff::CtrlChar(int32 code)
{
    if (pid == 0)
        return 0;
    ShellRun *run = shellrun;
    if (run == nullptr)
        return 0;
    // Every process of the run gets the signal: make and every pipeline under it, background
    // jobs and what left the group. A terminate ends them all (the reader kills what outlives the
    // grace); so does an interrupt once the shell has gone, since only what it left behind (a
    // background job, which ignores interrupts) keeps the run going then.
    if (code == int32(MSG_INTERRUPT)) {
        SignalRun(run->child, run->mark, SIGINT);
        run->asked.fetch_or(ShellRun::kAskInterrupt);
    } else {
        run->asked.fetch_or(ShellRun::kAskTerminate);
    }
    Poke(run->ctlFd);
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
    close(shellrun->ctlFd);
    delete shellrun;
    shellrun = nullptr;
}

int32 Buff::MyExec(BLooper *win, int32 /* place: always the shell output point */, const char *command)
{
    if (command == nullptr || command[0] == 0 || ending)
        return 0;
    execwin = win;
    if (reader != 0) {
        ShowStatus(win, "Shell already in use");
        return 0;
    }
    CollectRun();
    CollectOrphans();
    BecomeSubreaper();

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
    const int ctlFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0 || ctlFd < 0) {
        if (stopFd >= 0)
            close(stopFd);
        if (ctlFd >= 0)
            close(ctlFd);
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
    // The editor's environment with the run's mark, which every process of the run inherits.
    const std::string mark = NewRunMark();
    const std::string markEntry = std::string(kRunMark) + "=" + mark;
    std::vector<char *> envp;
    for (char **e = environ; e != nullptr && *e != nullptr; e++) {
        if (strncmp(*e, kRunMark, sizeof kRunMark - 1) != 0 || (*e)[sizeof kRunMark - 1] != '=')
            envp.push_back(*e);
    }
    envp.push_back(const_cast<char *>(markEntry.c_str()));
    envp.push_back(nullptr);
    // Signals stay blocked from before the fork until the child has its default dispositions:
    // a blocked signal is kept pending even where the editor ignores it, so an interrupt sent
    // at once still reaches the command instead of being lost to an inherited SIG_IGN.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    kit_private::child_forking();  // the reaper leaves the shell to this code
    const pid_t child = fork();
    if (child != 0)
        kit_private::child_owned(child);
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
        execve("/bin/sh", argv, envp.data());
        ssize_t ignored = write(1, kArgh, sizeof kArgh - 1);
        (void)ignored;
        _exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        close(stopFd);
        close(ctlFd);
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
    run->ctlFd = ctlFd;
    run->child = child;
    run->mark = mark;
    run->window = BMessenger(win);
    shellrun = run;

    const thread_id thread = spawn_thread(ReaderFunc, "Reader", B_NORMAL_PRIORITY, run);
    if (thread < 0 || resume_thread(thread) != B_OK) {
        printf("massive failure in %s (%d)!\n", "UBuffer", __LINE__);
        // Nobody would read the output: end the command and collect it now.
        EndWhole(child, mark);
        close(fds[0]);
        close(stopFd);
        close(ctlFd);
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
    // The output is read straight into leaf memory and handed to the inserter, which puts it into
    // the document while the next reads go on. Without an inserter thread the reader inserts
    // each block itself.
    ShellIntake intake(run);
    std::thread inserter;
    try {
        inserter = std::thread([&intake] {
            pthread_setname_np(pthread_self(), "Inserter");
            Buff::IntakeFunc(&intake);
        });
    } catch (const std::system_error &) {
    }
    int64 sinceCheck = 0;  // the inserter's count, when the reader inserts itself
    auto insertReady = [&] {
        IntakeItem items[ShellIntake::kBatch];
        while (const int32 count = intake.Take(items, false))
            doc->InsertOutput(&intake, items, count, sinceCheck);
    };
    char spare[4096];  // drains the pipe once output is no longer taken

    // Ending the run: everything but the shell goes (after a grace), then the shell. The pipe
    // closes once the last of them is gone.
    auto endAll = [run] {
        EndRun(run->child, run->mark, kGraceMs);
        kill(-run->child, SIGKILL);
        kill(run->child, SIGKILL);
    };
    bool interrupted = false;
    bool shellEnded = false;
    struct pollfd fds[4] = {{run->readFd, POLLIN, 0}, {run->stopFd, POLLIN, 0},
                            {run->ctlFd, POLLIN, 0}, {pidFd, POLLIN, 0}};
    for (;;) {
        const int r = poll(fds, 4, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (fds[1].revents != 0 || run->stopping.load())
            break;
        if (fds[2].revents != 0 || fds[3].revents != 0) {
            if (fds[2].revents != 0) {
                uint64 count;
                ssize_t ignored = read(run->ctlFd, &count, sizeof count);
                (void)ignored;
            }
            if (fds[3].revents != 0) {
                shellEnded = true;
                fds[3].fd = -1;
            }
            const int asked = run->asked.exchange(0);
            interrupted = interrupted || (asked & ShellRun::kAskInterrupt) != 0;
            // An interrupt ends what the shell leaves behind once the shell has gone: only that
            // (a background job, which ignores interrupts) keeps the run going then.
            if ((asked & ShellRun::kAskTerminate) != 0 || (interrupted && shellEnded))
                endAll();
            if (fds[0].revents == 0)
                continue;
        }
        // A block to read into while output is taken; when none can be had, the inserter is told
        // that memory ran short and this read is discarded.
        LeafBlock *block = nullptr;
        char *into = spare;
        int32 room = int32(sizeof spare);
        if (intake.state.load() == kIntakeTaking) {
            block = intake.Empty();
            try {
                into = block->Reserve(kChunk, &room);
            } catch (const std::bad_alloc &) {
                intake.Unused(block);
                block = nullptr;
                into = spare;
                room = int32(sizeof spare);
                intake.Filled(nullptr, 0);
            }
        }
        const ssize_t n = read(run->readFd, into, size_t(room < kChunk ? room : kChunk));
        if (n <= 0 && block != nullptr)
            intake.Unused(block);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;  // end of output (or an error, which ends it the same way)
        if (block != nullptr)
            intake.Filled(block, int32(n));
        if (!inserter.joinable())
            insertReady();
    }
    // Everything read goes in before the report.
    intake.End();
    if (inserter.joinable())
        inserter.join();
    else
        insertReady();
    close(run->readFd);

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
        // The document is going away: end the whole run and collect the shell.
        if (pidFd >= 0)
            close(pidFd);
        EndWhole(run->child, run->mark);
        return B_OK;
    }
    if (pidFd >= 0)
        close(pidFd);
    // What the run left running on its own (a daemon that let go of the output) is collected
    // once it ends.
    KeepOrphans(run->child, run->mark);

    const int code = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    bool failed = false;
    const std::string report = ShellReportForCode(code, &failed);
    if (failed)
        beep();

    const bool locked = doc->Lock();
    while (waitpid(run->child, nullptr, 0) < 0 && errno == EINTR) {
    }
    kit_private::child_collected(run->child);
    CollectOrphans();
    if (locked && !run->stopping.load()) {
        doc->pid = 0;
        doc->pipe[0] = 0;
        doc->Capture();
        doc->PushMarker(10);
        doc->AddChar(kShellPoint, report.data(), int32(report.size()), 0);
        doc->TX(PORT_RELAYOUT, 0, -1);
        doc->reader = 0;
    }
    const bool post = locked && !run->stopping.load();
    // The run stays alive until this thread has been waited for, so its messenger may be used
    // after the lock is released.
    if (locked)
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
    const bool running = reader != 0;
    if (running) {
        run->stopping.store(true);
        kill(-run->child, SIGTERM);
        Poke(run->stopFd);
    }
    Unlock();
    if (running) {
        // The reader may be waiting for the lock to insert a chunk: let it have the lock while
        // we wait for it, then take it back as often as we held it.
        int32 held = 0;
        while (IsLocked()) {
            Unlock();
            held++;
        }
        wait_for_thread(run->thread, nullptr);
        while (held-- > 0)
            Lock();
    } else {
        // The reader has finished with the document; at most it is posting its report.
        wait_for_thread(run->thread, nullptr);
    }
    // The reader closed the pipe's read end; it is not closed again.
    pipe[0] = 0;
    pipe[1] = 0;
    pid = 0;
    reader = 0;
    close(run->stopFd);
    close(run->ctlFd);
    delete run;
    shellrun = nullptr;
}
