// The application with real windows on the display server's headless backend: start-up,
// titles, the command table, windows, fonts, relayed keys and broadcasts.

#include "support/AppWindows.h"

namespace {

// With no arguments the application still opens exactly one window, and what it shows is a shell
// document, not an empty file.
TEST_F(AppWindows, PlainStartShowsTheFirstShellDocument)
{
    Start();
    ASSERT_EQ(Windows(), 1);
    OndleWindow *win = Win(0);
    Buff *doc = Shows(win);
    EXPECT_STREQ(doc->name, "(Shell 1)");
    EXPECT_TRUE(doc->shell);
    char expected[64];
    // The title is spelled out here instead of built with WindowTitle, so the text itself is
    // pinned, with its two spaces and the '>' in front of a shell's name. Only the number is taken
    // from the window.
    snprintf(expected, sizeof expected, "ONDLE %d  >(Shell 1)", win->number);
    EXPECT_EQ(Title(win), expected);
}

TEST_F(AppWindows, TwoArgumentsListBothAndShowTheFirst)
{
    std::string a = folder.Write("one.c", "1\n");
    std::string b = folder.Write("two.c", "2\n");
    Start({a, b});
    ASSERT_EQ(Windows(), 1);
    EXPECT_STREQ(Shows(Win(0))->name, "one.c");
    harness->Run([&] {
        // A failed ASSERT inside the lambda leaves the lambda alone, not the test. It stands
        // before gb->Lock(), so leaving early cannot keep gb locked.
        ASSERT_EQ(App()->CountItems(), 2);
        gb->Lock();
        EXPECT_EQ(gb->count, 2);
        // The names in gb carry the same leading mark as a title: '-' stands before a file without
        // unsaved changes.
        EXPECT_STREQ(gb->NameAt(0), "-one.c");
        EXPECT_STREQ(gb->NameAt(1), "-two.c");
        gb->Unlock();
    });
}

TEST_F(AppWindows, AMissingFileIsReportedAndAShellIsShown)
{
    std::string missing = folder.Path() + "/gone.c";
    // The capture has to begin before Start, because the complaint is printed while the
    // application starts up.
    testing::internal::CaptureStdout();
    Start({missing});
    std::string out = testing::internal::GetCapturedStdout();
    // The whole output is compared, so any further line printed during start-up fails the test
    // too.
    EXPECT_EQ(out, "Ondle:<sniff> Couldn't open '" + missing + "'\n"
                   "Try using a more explicit pathname\n");
    ASSERT_EQ(Windows(), 1);
    EXPECT_TRUE(Shows(Win(0))->shell);
}

TEST_F(AppWindows, OneMissingAmongOthersStillOpensTheRest)
{
    std::string good = folder.Write("good.c", "x");
    testing::internal::CaptureStdout();
    Start({folder.Path() + "/gone.c", good});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Try using a more explicit pathname\n"), std::string::npos);
    ASSERT_EQ(Windows(), 1);
    // The missing first argument leaves no gap: the window shows the first file that did open, and
    // no shell takes its place.
    EXPECT_STREQ(Shows(Win(0))->name, "good.c");
}

TEST_F(AppWindows, TitleFollowsModifiedAndSavedState)
{
    std::string path = folder.Write("notes.txt", "n\n");
    Start({path});
    OndleWindow *win = Win(0);
    Buff *doc = Shows(win);
    std::string clean = WindowTitle(win->number, '-', "notes.txt");
    EXPECT_EQ(Title(win), clean);
    // The typed text lands before the existing "n\n", which is why the saved file must read "+n\n"
    // at the end.
    Type(doc, "+");
    EXPECT_EQ(Title(win), WindowTitle(win->number, '+', "notes.txt"));
    BMessage save(CMD_SAVE);
    win->PostMessage(&save);
    // The save passes through the window before the document writes, so the window is waited for
    // first and the document second. Reading the title or the file before both waits could still
    // find the old state.
    harness->WindowSync(win);
    harness->Settle(doc);
    EXPECT_EQ(Title(win), clean);
    EXPECT_EQ(TempFolder::Read(path), "+n\n");
}

// Each row of the application's command table, from a window as its menu sends it.
TEST_F(AppWindows, CommandTableRows)
{
    std::string a = folder.Write("a.txt", "alpha\n");
    std::string b = folder.Write("b.txt", "beta\n");
    Start({a, b});
    OndleWindow *win = Win(0);
    Buff *docA = Shows(win);
    // b.txt is already among the start arguments; this call supplies its Buff pointer for the rows
    // to compare with.
    Buff *docB = Open(b);
    ASSERT_NE(docB, nullptr);

    // The action and its check are kept apart so that the loop below can run both under the row's
    // name.
    struct Row {
        const char *what;
        std::function<void()> act;
        std::function<void()> check;
    };
    // Filled in by the check of the New Doc row and used by the Discard row. The lambdas capture
    // it by reference, so they see the value it has when they run, not the null it has here.
    Buff *made = nullptr;
    // The rows are one sequence and each starts from the state the row before it left. With two
    // documents and docA showing, Next gives docB, Previous gives docA, and Previous again wraps
    // to docB. A row that is moved, added or removed changes what the later ones find.
    Row rows[] = {
        {"Next Document shows the next listed one",
         [&] { Command(win, MSG_NEXT_DOC); },
         [&] {
             EXPECT_EQ(Shows(win), docB);
             EXPECT_EQ(Title(win), WindowTitle(win->number, '-', "b.txt"));
         }},
        {"Previous Document wraps back",
         [&] { Command(win, MSG_PREV_DOC); },
         [&] { EXPECT_EQ(Shows(win), docA); }},
        {"Previous Document from the first wraps to the last",
         [&] { Command(win, MSG_PREV_DOC); },
         [&] { EXPECT_EQ(Shows(win), docB); }},
        {"New Doc shows a new untitled document",
         [&] { Command(win, CMD_NEW_DOC); },
         [&] {
             made = Shows(win);
             // Nine characters cover "Untitled " with its space; the number after it is left open.
             EXPECT_EQ(strncmp(made->name, "Untitled ", 9), 0);
             EXPECT_EQ(Status(win), "New Buffer");
         }},
        {"a document menu item shows its document",
         [&] {
             BMessage show(MSG_SHOW_DOC);
             show.AddPointer(FIELD_BUFF, docA);
             win->PostMessage(&show);
             harness->WindowSync(win);
         },
         [&] { EXPECT_EQ(Shows(win), docA); }},
        {"Discard Current drops the document and shows the next",
         [&] {
             BMessage show(MSG_SHOW_DOC);
             show.AddPointer(FIELD_BUFF, made);
             win->PostMessage(&show);
             // The window names the document it shows when the command reaches it.
             harness->WindowSync(win);
             Command(win, CMD_DISCARD);
         },
         [&] {
             // After the discard, made is used only as an address to compare and is never
             // dereferenced, since the document may be gone. A negative index means that the list
             // no longer holds it.
             harness->Run([&] { EXPECT_LT(App()->docs->IndexOf(made), 0); });
             EXPECT_NE(Shows(win), made);
         }},
        {"Reset Error List makes the shell document and says so",
         [&] { Command(win, CMD_RESET_ERRORS); },
         [&] {
             EXPECT_EQ(Status(win), "Error List Reset");
             // The start named two files and no shell, so this document was made by the command.
             // It is expected at index 0, ahead of the files.
             harness->Run([&] { EXPECT_TRUE(App()->BuffAt(0)->shell); });
         }},
        {"a brand-new unknown code is only reported",
         [&] {
             // The capture begins in the action and is taken back in the check. Google Test allows
             // one stdout capture at a time, so the two must stay paired or the next row's capture
             // aborts the run.
             testing::internal::CaptureStdout();
             BMessage odd('zzzz');
             harness->Post(&odd);
         },
         [&] {
             std::string out = testing::internal::GetCapturedStdout();
             // rfind with position 0 can match only at the very start, so this tests the first
             // line and leaves open what is printed after it.
             EXPECT_EQ(out.rfind("unknown ondle-app message:\n", 0), 0u);
         }},
        {"BRAW and cancel are ignored",
         [&] {
             testing::internal::CaptureStdout();
             BMessage braw(MSG_BRAW);
             harness->Post(&braw);
             BMessage cancel(B_CANCEL);
             harness->Post(&cancel);
         },
         [&] { EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); }},
        {"commands that need a window do nothing without one",
         [&] {
             int32 before = 0;
             harness->Run([&] { before = App()->CountItems(); });
             // These go straight to the application instead of through a window, so no window is
             // named in them. An unchanged document count shows that CMD_NEW_DOC made nothing
             // either.
             for (uint32 code : {CMD_NEW_DOC, MSG_NEXT_DOC, MSG_PREV_DOC, MSG_SHOW_DOC}) {
                 BMessage bare(code);
                 harness->Post(&bare);
             }
             harness->Run([&] { EXPECT_EQ(App()->CountItems(), before); });
         },
         [&] { EXPECT_EQ(Windows(), 1); }},
        {"a closed window's request closes it; the last one ends the program",
         [&] {
             BMessage closed(MSG_WINDOW_CLOSED);
             closed.AddPointer(FIELD_OWIN, win);
             // This row must stay last, as the program is over after it. The message is posted
             // directly and WaitForEnd does the waiting.
             ASSERT_EQ(App()->PostMessage(&closed), B_OK);
         },
         [&] { EXPECT_TRUE(harness->WaitForEnd()); }},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        row.check();
    }
}

TEST_F(AppWindows, FirstDocumentOfTwoWinsWhenTheMenuNamedOne)
{
    std::string a = folder.Write("a.txt", "a");
    std::string b = folder.Write("b.txt", "b");
    Start({a, b});
    OndleWindow *win = Win(0);
    Buff *docB = Open(b);
    // The window appends its own document after the one the item named.
    BMessage show(MSG_SHOW_DOC);
    // The message arrives with two FIELD_BUFF values, docB first and the window's own document
    // second. Were the last one taken, the window would simply go on showing its old document.
    show.AddPointer(FIELD_BUFF, docB);
    win->PostMessage(&show);
    harness->WindowSync(win);
    EXPECT_EQ(Shows(win), docB);
}

TEST_F(AppWindows, SwitchWindowCyclesInListOrder)
{
    Start({folder.Write("s.txt", "s")});
    OndleWindow *first = Win(0);
    Command(first, CMD_NEW_WINDOW);
    Command(first, CMD_NEW_WINDOW);
    ASSERT_EQ(Windows(), 3);
    OndleWindow *wins[3] = {Win(0), Win(1), Win(2)};
    auto active = [&]() {
        // Activation goes through the display server, which then tells the windows.
        kit_private::DisplayServer::Get().Call([] {});
        // Every window is synced before the first one is asked, so that a change of activation has
        // reached both the window losing it and the one gaining it.
        for (int i = 0; i < 3; i++) {
            harness->WindowSync(wins[i]);
        }
        // Stays -1 when no window is active, which matches no expected step.
        int found = -1;
        for (int i = 0; i < 3; i++) {
            wins[i]->Lock();
            if (wins[i]->IsActive())
                found = i;
            wins[i]->Unlock();
        }
        return found;
    };
    // Cycling starts from the active window, so window 0 is made active first to give the steps
    // below a known origin.
    wins[0]->Lock();
    wins[0]->Activate();
    wins[0]->Unlock();
    harness->WindowSync(wins[0]);
    ASSERT_EQ(active(), 0);
    // Three steps go once round the three windows, 1, 2 and back to 0; the fourth shows that the
    // cycle goes on. The step back afterwards therefore leads from 1 to 0.
    int expected[] = {1, 2, 0, 1};
    for (int step : expected) {
        BMessage next(CMD_SWITCH_WINDOW);
        harness->Post(&next);
        EXPECT_EQ(active(), step);
    }
    BMessage back(MSG_PREV_WINDOW);
    harness->Post(&back);
    EXPECT_EQ(active(), 0);
}

TEST_F(AppWindows, NewWindowIsOffsetShowsTheSameDocumentAndStopsAtSixteen)
{
    Start({folder.Write("w.txt", "w")});
    OndleWindow *first = Win(0);
    first->Lock();
    BRect frame = first->Frame();
    first->Unlock();
    EXPECT_EQ(frame.left, 320);
    EXPECT_EQ(frame.top, 96);
    Command(first, CMD_NEW_WINDOW);
    ASSERT_EQ(Windows(), 2);
    OndleWindow *second = Win(1);
    second->Lock();
    BRect next = second->Frame();
    second->Unlock();
    // Each new window is set 30 to the right and 30 down: 320 + 30 = 350 and 96 + 30 = 126.
    EXPECT_EQ(next.left, 350);
    EXPECT_EQ(next.top, 126);
    EXPECT_EQ(Shows(second), Shows(first));
    // Windows two to sixteen come; the seventeenth does not.
    for (int i = 2; i < 20; i++) {
        // The loop makes 18 requests with two windows open. The first 14 bring the count to 16 and
        // the last 4 must change nothing.
        BMessage more(CMD_NEW_WINDOW);
        harness->Post(&more);
    }
    EXPECT_EQ(Windows(), 16);
    // Two windows on one document: the document still counts once.
    harness->Run([&] { EXPECT_EQ(App()->CountItems(), 1); });
}

TEST_F(AppWindows, PlainFontAloneChangesOnlyThePlainCopyAndEveryWindowHears)
{
    Start({folder.Write("f.txt", "f")});
    OndleWindow *first = Win(0);
    Command(first, CMD_NEW_WINDOW);
    ASSERT_EQ(Windows(), 2);
    BFont boldBefore = BoldFont2();
    float plainSize = PlainFont2().Size();
    BFont bigger = PlainFont2();
    bigger.SetSize(plainSize + 7);
    BMessage fonts(MSG_FONT);
    // Only the plain font is put in the message. The bold size is compared with the one noted
    // before, to show that a missing field leaves its font alone.
    ASSERT_EQ(AddMessageFont(&fonts, FIELD_PLAIN_FONT, &bigger), B_OK);
    harness->Post(&fonts);
    EXPECT_EQ(PlainFont2().Size(), plainSize + 7);
    EXPECT_EQ(BoldFont2().Size(), boldBefore.Size());
    EXPECT_EQ(Status(Win(0)), "System Fonts Changed");
    EXPECT_EQ(Status(Win(1)), "System Fonts Changed");
}

TEST_F(AppWindows, RelayKeysGoToTheirWindowOrTheFirst)
{
    std::string a = folder.Write("a.txt", "");
    std::string b = folder.Write("b.txt", "");
    Start({a});
    OndleWindow *first = Win(0);
    Buff *docA = Shows(first);
    Buff *docB = Open(b);
    // The second window is opened directly on docB, so each window has a document of its own and
    // the text tells which window got the key.
    harness->Run([&] { App()->OpenWin(App()->winframe, docB); });
    ASSERT_EQ(Windows(), 2);
    OndleWindow *second = Win(1);
    struct Case {
        int32 index;
        bool given;
        const char *key;
        Buff *reaches;
    } cases[] = {
        {1, true, "1", docB},
        {0, true, "0", docA},
        {5, true, "5", docA},   // beyond the list: the first window
        {2, true, "2", docA},   // equal to the count: the first window
        {-1, true, "m", docA},  // negative: the first window
        {0, false, "n", docA},  // missing: window 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        BMessage key(MSG_RELAY_KEY);
        key.AddString(FIELD_BYTES, c.key);
        key.AddInt32(FIELD_RAW_CHAR, c.key[0]);
        key.AddInt32(FIELD_KEY, 0);
        if (c.given)
            key.AddInt32(FIELD_KROO_WINDOW, c.index);
        // The documents keep their keys from case to case, so each case compares with the text
        // just before it. docA grows from "0" to "05", "052", "052m" and "052mn", while docB gets
        // only "1".
        std::string before = Text(c.reaches);
        harness->Post(&key);
        // Both windows are synced because either could have received the key; only then is the
        // document given time to take it in.
        harness->WindowSync(first);
        harness->WindowSync(second);
        harness->Settle(c.reaches);
        EXPECT_EQ(Text(c.reaches), before + c.key);
    }
}

TEST_F(AppWindows, RelayKeyWithoutWindowsIsDropped)
{
    Start({folder.Write("r.txt", "")});
    harness->Run([&] {
        // The window list empties without the program ending: the last window's request to
        // quit is not made here.
        OndleWindow *win = App()->WinAt(0);
        // The window leaves the list before it quits, so the application counts no windows from
        // here on.
        App()->wins->RemIndex(0);
        // A BWindow must be locked when Quit is called, and the object is gone afterwards, so
        // nothing below may use win.
        win->Lock();
        win->Quit();
        BMessage key(MSG_RELAY_KEY);
        key.AddString(FIELD_BYTES, "x");
        key.AddInt32(FIELD_RAW_CHAR, 'x');
        key.AddInt32(FIELD_KROO_WINDOW, 0);
        // Called directly on the application's own thread, so the key is handled before the count
        // is read. Index 0 is also the fallback for bad indexes, and here even that window does
        // not exist.
        App()->MessageReceived(&key);
        EXPECT_EQ(App()->CountWins(), 0);
    });
}

TEST_F(AppWindows, DiscardingTheOnlyDocumentReplacesItInEveryWindow)
{
    Start({folder.Write("only.txt", "o")});
    OndleWindow *first = Win(0);
    Command(first, CMD_NEW_WINDOW);
    ASSERT_EQ(Windows(), 2);
    Buff *only = Shows(first);
    // The command comes from the first window alone, yet the second shows the same document and
    // must be moved to the replacement as well.
    Command(first, CMD_DISCARD);
    Buff *now = Shows(first);
    EXPECT_NE(now, only);
    EXPECT_EQ(strncmp(now->name, "Untitled ", 9), 0);
    EXPECT_EQ(Shows(Win(1)), now);
    // An untitled document that has no file yet is marked '!' in the title, not '-'.
    EXPECT_EQ(Title(first), WindowTitle(first->number, '!', now->name));
}

TEST_F(AppWindows, TransmitSkipsTheSenderOtherDocumentsAndWindowsAlreadyAsked)
{
    std::string a = folder.Write("a.txt", "a");
    std::string b = folder.Write("b.txt", "b");
    Start({a});
    Buff *docA = Shows(Win(0));
    Buff *docB = Open(b);
    // Afterwards windows 0 and 1 show docA and window 2 shows docB, which is what the expected
    // columns below rest on.
    harness->Run([&] {
        App()->OpenWin(App()->winframe, docA);
        App()->OpenWin(App()->winframe, docB);
    });
    ASSERT_EQ(Windows(), 3);
    OndleWindow *w[3] = {Win(0), Win(1), Win(2)};
    for (OndleWindow *win : w) {
        BMessage clear(MSG_STATUS_TEXT);
        clear.AddString(FIELD_TEXT, "-");
        win->PostMessage(&clear);
    }
    // A null owin or buff means that the field is left out of the request. In the last case docA
    // selects windows 0 and 1, and leaving out the sender w[0] keeps only window 1.
    struct Case {
        const char *what;
        OndleWindow *owin;
        Buff *buff;
        bool reaches[3];
    } cases[] = {
        {"to every window", nullptr, nullptr, {true, true, true}},
        {"not to the sender", w[1], nullptr, {true, false, true}},
        {"only to windows on that document", nullptr, docA, {true, true, false}},
        {"both at once", w[0], docA, {false, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (OndleWindow *win : w) {
            // The "-" is the marker for "not reached". It must be in place before the request goes
            // out, or a late one would wipe out the text that proves the arrival.
            BMessage clear(MSG_STATUS_TEXT);
            clear.AddString(FIELD_TEXT, "-");
            win->PostMessage(&clear);
            harness->WindowSync(win);
        }
        harness->Run([&] {
            BMessage request;
            // The request is only an envelope: FIELD_TYPE holds the code that the windows are to
            // receive, while the other fields narrow down which of them get it.
            request.AddInt32(FIELD_TYPE, static_cast<int32>(MSG_SYSTEM_FONTS_CHANGED));
            if (c.buff != nullptr)
                request.AddPointer(FIELD_BUFF, c.buff);
            if (c.owin != nullptr)
                request.AddPointer(FIELD_OWIN, c.owin);
            App()->Transmit(&request);
        });
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(Status(w[i]), c.reaches[i] ? "System Fonts Changed" : "-") << "window " << i;
    }
    // A window whose queue already holds two of that code gets no third.
    w[0]->Lock();
    w[0]->PostMessage(MSG_SYSTEM_FONTS_CHANGED);
    w[0]->PostMessage(MSG_SYSTEM_FONTS_CHANGED);
    // The application's thread runs this while the test's thread still holds the window's lock, so
    // Transmit has to look at the queue without waiting for that lock.
    harness->Run([&] {
        BMessage request;
        request.AddInt32(FIELD_TYPE, static_cast<int32>(MSG_SYSTEM_FONTS_CHANGED));
        App()->Transmit(&request);
    });
    int32 queued = 0;
    // FindMessage returns null past the end of the queue, which ends the loop. Other codes may be
    // queued too, so only matching ones are counted: a total of 3 would mean that Transmit had
    // added its own.
    for (int32 i = 0; BMessage *m = w[0]->MessageQueue()->FindMessage(i); i++)
        queued += m->what == MSG_SYSTEM_FONTS_CHANGED;
    w[0]->Unlock();
    EXPECT_EQ(queued, 2);
}

}  // namespace
