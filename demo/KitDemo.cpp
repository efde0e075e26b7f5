// The kit's demonstration program: one looper pings another and the average round trip is printed.
//
// The application starts two loopers. The pinger posts "ping" to the ponger, which answers with
// "pong" through a messenger carried in the ping; after the last pong the pinger reports to the
// application, which prints the figures and quits both loopers and itself.

#include <cstdio>
#include <cstdlib>

#include "kit/app/Application.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"

namespace {

enum : uint32 {
    kPing = 'ping',
    kPong = 'pong',
    kDone = 'done',
};

class Ponger : public BLooper {
public:
    Ponger() : BLooper("ponger") {}

    void MessageReceived(BMessage *message) override
    {
        if (message->what != kPing) {
            BLooper::MessageReceived(message);
            return;
        }
        BLooper *pinger = nullptr;
        if (message->FindPointer("from", reinterpret_cast<void **>(&pinger)) == B_OK) {
            BMessage pong(kPong);
            BMessenger(nullptr, pinger).SendMessage(&pong);
        }
    }
};

class Pinger : public BLooper {
public:
    Pinger(BLooper *ponger, int32 rounds)
        : BLooper("pinger"), fPonger(nullptr, ponger), fRounds(rounds)
    {
    }

    void Start() { PostMessage(kPong); }  // the first "answer" sends the first ping

    void MessageReceived(BMessage *message) override
    {
        if (message->what != kPong) {
            BLooper::MessageReceived(message);
            return;
        }
        bigtime_t now = system_time();
        if (fSent > 0)
            fTotal += now - fSentAt;
        if (fSent == fRounds) {
            BMessage done(kDone);
            done.AddInt32("rounds", fRounds);
            done.AddInt64("total", fTotal);
            be_app_messenger.SendMessage(&done);
            return;
        }
        BMessage ping(kPing);
        ping.AddPointer("from", this);
        fSentAt = system_time();
        fSent++;
        fPonger.SendMessage(&ping);
    }

private:
    BMessenger fPonger;
    int32 fRounds;
    int32 fSent = 0;
    bigtime_t fSentAt = 0;
    bigtime_t fTotal = 0;
};

class DemoApp : public BApplication {
public:
    explicit DemoApp(int32 rounds) : BApplication("application/x-vnd.mivo-ONDLE"), fRounds(rounds) {}

    void ReadyToRun() override
    {
        fPonger = new Ponger;
        fPonger->Run();
        fPinger = new Pinger(fPonger, fRounds);
        fPinger->Run();
        printf("Ondle kit demonstration: %d round trips between two loopers...\n", int(fRounds));
        fPinger->Start();
    }

    void MessageReceived(BMessage *message) override
    {
        if (message->what != kDone) {
            BApplication::MessageReceived(message);
            return;
        }
        int32 rounds = 0;
        int64 total = 0;
        message->FindInt32("rounds", &rounds);
        message->FindInt64("total", &total);
        if (rounds > 0)
            printf("average round trip: %.2f microseconds over %d pings\n",
                   double(total) / rounds, int(rounds));
        PostMessage(B_QUIT_REQUESTED);
    }

    bool QuitRequested() override
    {
        // Each Quit waits until that looper has ended and deleted itself.
        for (BLooper *looper : {static_cast<BLooper *>(fPinger), static_cast<BLooper *>(fPonger)}) {
            if (looper != nullptr && looper->Lock())
                looper->Quit();
        }
        fPinger = nullptr;
        fPonger = nullptr;
        return true;
    }

private:
    int32 fRounds;
    Ponger *fPonger = nullptr;
    Pinger *fPinger = nullptr;
};

}  // namespace

int main(int argc, char **argv)
{
    int32 rounds = 10000;
    if (argc > 1) {
        char *end;
        long value = strtol(argv[1], &end, 10);
        if (*end != '\0' || value < 1 || value > 100000000) {
            fprintf(stderr, "usage: %s [round trips, 1 to 100000000]\n", argv[0]);
            return 2;
        }
        rounds = static_cast<int32>(value);
    }
    DemoApp app(rounds);
    app.Run();
    return 0;
}
