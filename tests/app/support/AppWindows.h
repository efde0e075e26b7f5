#pragma once
// The fixture of the application tests with windows: a running application (AppHarness) and
// the usual looks at it, its windows and its documents, from the test's thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DocNames.h"
#include "app/OndleApplication.h"
#include "document/BufList.h"
#include "document/UBuffer.h"
#include "kit/app/Beep.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "kit/interface/FilePanel.h"
#include "kit/interface/TextView.h"
#include "kit/server/DisplayServer.h"
#include "kit/storage/Entry.h"
#include "messages/Messages.h"
#include "store/zr_list.h"
#include "support/AppHarness.h"
#include "window/FFont.h"
#include "window/OndleWindow.h"
#include "window/StatusView.h"
#include "window/SystemFonts.h"

// The working folder for the length of a test (files named by selections and compiler output
// are found relative to it).
class InFolder {
public:
    explicit InFolder(const std::string &path)
    {
        char here[4096];
        if (getcwd(here, sizeof here) != nullptr)
            fOld = here;
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~InFolder()
    {
        if (!fOld.empty() && chdir(fOld.c_str()) != 0)
            ADD_FAILURE() << "could not return to " << fOld;
    }

private:
    std::string fOld;
};

class AppWindows : public testing::Test {
protected:
    void Start(const std::vector<std::string> &args = {})
    {
        harness = std::make_unique<AppHarness>(args);
    }
    void TearDown() override { harness.reset(); }

    OndleApplication *App() { return harness->app; }
    int32 Windows()
    {
        int32 n = 0;
        harness->Run([&] { n = App()->CountWins(); });
        return n;
    }
    OndleWindow *Win(int32 i)
    {
        OndleWindow *w = nullptr;
        harness->Run([&] { w = App()->WinAt(i); });
        return w;
    }
    Buff *Shows(OndleWindow *win)
    {
        win->Lock();
        Buff *doc = win->MyBuff();
        win->Unlock();
        return doc;
    }
    std::string Title(OndleWindow *win)
    {
        win->Lock();
        std::string title = win->Title();
        win->Unlock();
        return title;
    }
    std::string Status(OndleWindow *win)
    {
        harness->WindowSync(win);
        win->Lock();
        std::string text = win->status->message->Text();
        win->Unlock();
        return text;
    }
    Buff *Open(const std::string &path)
    {
        Buff *doc = nullptr;
        harness->Run([&] { doc = App()->GetBuff(path.c_str()); });
        return doc;
    }
    // A command as the window's menu would post it; waits until the window has passed it on
    // and the application has handled it.
    void Command(OndleWindow *win, uint32 what)
    {
        BMessage message(what);
        message.AddInt32(FIELD_OPTION, 0);
        win->PostMessage(&message);
        harness->WindowSync(win);
    }
    // What a window's close box does: it asks the application to close it.
    void Close(OndleWindow *win)
    {
        BMessage closed(MSG_WINDOW_CLOSED);
        closed.AddPointer(FIELD_OWIN, win);
        harness->Post(&closed);
        // Closing the last window posts the application a quit request: let it be handled.
        harness->Sync();
    }
    void Type(Buff *doc, const char *text)
    {
        BMessage insert(MSG_INSERT_TEXT);
        insert.AddString(FIELD_TEXT, text);
        doc->PostMessage(&insert);
        harness->Settle(doc);
    }
    std::string Text(Buff *doc)
    {
        doc->Lock();
        std::string text(static_cast<size_t>(doc->Size()), '\0');
        int32 got = doc->Fetch(text.data(), doc->Size(), 0);
        doc->Unlock();
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        // Without the two sentinels.
        return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    }
    void Select(Buff *doc, int32 from, int32 to)
    {
        doc->Lock();
        doc->MoveTo(Buff::kSelStart, from);
        doc->MoveTo(Buff::kSelEnd, to);
        doc->Unlock();
    }

    TempFolder folder;
    std::unique_ptr<AppHarness> harness;
};
