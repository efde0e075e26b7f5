// SIGTERM as a quit request: the handler writes to a pipe, a thread posts the request.

#include "app/TermSignal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "kit/app/AppDefs.h"
#include "kit/app/Looper.h"
#include "kit/app/Messenger.h"

namespace {

int sPipe[2] = {-1, -1};

void on_term(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request that has not been read: nothing is lost.
    (void)!write(sPipe[1], &byte, 1);
    errno = saved;
}

void *watch(void *data)
{
    BMessenger *target = static_cast<BMessenger *>(data);
    for (;;) {
        char byte;
        const ssize_t got = read(sPipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        target->SendMessage(B_QUIT_REQUESTED);
    }
    delete target;
    return nullptr;
}

}  // namespace

bool WatchTermSignal(BLooper *target)
{
    if (target == nullptr || sPipe[0] >= 0)
        return false;
    if (pipe2(sPipe, O_CLOEXEC) != 0)
        return false;
    fcntl(sPipe[1], F_SETFL, O_NONBLOCK);
    BMessenger *messenger = new BMessenger(nullptr, target);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, watch, messenger) != 0) {
        delete messenger;
        close(sPipe[0]);
        close(sPipe[1]);
        sPipe[0] = sPipe[1] = -1;
        return false;
    }
    pthread_detach(thread);
    struct sigaction action {};
    action.sa_handler = on_term;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    return true;
}
