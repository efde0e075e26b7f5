// The editing view with its drawing thread running, against the other threads that touch the same
// document and window: the document's own loop, a shell command's reader streaming output, a
// second window's loop and drawing thread, and a window that goes while a pass is under way.

#include <gtest/gtest.h>

#include <string>

#include "kit/kernel/OS.h"
#include "messages/Messages.h"
#include "support/MapViewRig.h"

namespace {

MapViewRig::Options Drawing()
{
    MapViewRig::Options o;
    o.thread = true;
    o.smooth = true;
    return o;
}

std::string Lines(int32 count)
{
    std::string text;
    for (int32 i = 0; i < count; i++)
        text += "void f" + std::to_string(i) + "() { return; }\n";
    return text;
}

int32 Count(const std::string &text, const std::string &what)
{
    int32 n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST(MapViewConcurrent, TypingWhileAShellCommandStreamsIntoTheSameDocument)
{
    MapViewRig rig("$ seq\n", Drawing());
    {
        MapViewRig::Hold hold(rig, true);
        rig.doc->MoveTo(Buff::kShellPoint, rig.doc->Size() - 1);
        rig.doc->MyExec(rig.window, Buff::kShellPoint, "seq 1 30000");
        ASSERT_NE(rig.doc->reader, 0) << "the command did not start";
    }
    // Typed at the top while the output grows below.
    const std::string typed = "typing during output ";
    for (int32 round = 0; round < 4; round++)
        rig.Type(typed);
    rig.Drain();
    ASSERT_TRUE(rig.WaitFor([&] {
        MapViewRig::Hold hold(rig, true);
        return rig.doc->reader == 0;
    }));
    const std::string text = rig.Text();
    EXPECT_EQ(text.substr(0, 4 * typed.size()), typed + typed + typed + typed);
    EXPECT_NE(text.find("\n30000\n"), std::string::npos);
    EXPECT_EQ(Count(text, "\n1\n"), 1);
    MapViewRig::Hold hold(rig, false);
    EXPECT_GT(rig.view->passes, 1);
}

TEST(MapViewConcurrent, TwoWindowsTypeIntoOneDocumentWithOneAndWithTwoCursors)
{
    for (int32 second : {Buff::kCursor, Buff::kCursor + 4}) {
        SCOPED_TRACE(second);
        MapViewRig first(Lines(300), Drawing());
        MapViewRig::Options o = Drawing();
        o.shared = first.doc;
        o.cursor = second;
        MapViewRig other("", o);

        // The other window looks further down; then both type at once.
        {
            MapViewRig::Hold hold(other, false);
            other.vBar->SetValue(100 * other.view->lineHeight);
        }
        for (int32 i = 0; i < 40; i++) {
            first.Type("a");
            other.Type("b");
        }
        first.Drain();
        other.Drain();
        const std::string text = first.Text();
        EXPECT_EQ(Count(text, "a"), 40 + Count(Lines(300), "a"));
        EXPECT_EQ(Count(text, "b"), 40 + Count(Lines(300), "b"));
        // Both views come to rest; each shows the caret it types with.
        ASSERT_TRUE(first.WaitFor([&] {
            MapViewRig::Hold hold(first, false);
            return port_count(first.port) == 0 && first.view->origin.y == 0;
        }));
        ASSERT_TRUE(other.WaitFor([&] {
            MapViewRig::Hold hold(other, false);
            return port_count(other.port) == 0 && other.view->origin.y == 0;
        }));
    }
}

TEST(MapViewConcurrent, AWindowClosesWhileItsDrawingThreadIsInAPass)
{
    for (int32 round = 0; round < 5; round++) {
        MapViewRig *rig = new MapViewRig(Lines(3000), Drawing());
        // The first pass follows the caret and sets the bars; the scroll comes after it.
        ASSERT_TRUE(rig->WaitFor([&] {
            MapViewRig::Hold hold(*rig, false);
            return rig->view->passes > 0 && port_count(rig->port) == 0;
        }));
        // Keep the thread busy: a long smooth scroll, one pass after another, and typing in
        // another place (through a cursor of its own, so that the scroll goes on).
        {
            MapViewRig::Hold hold(*rig, false);
            rig->view->MyScrollTo(0.0f, 2000 * rig->view->lineHeight);
        }
        ASSERT_TRUE(rig->WaitFor([&] {
            MapViewRig::Hold hold(*rig, false);
            return rig->view->passes > 3 + round;
        }));
        {
            MapViewRig::Hold hold(*rig, true);
            rig->doc->AddChar(Buff::kCursor + 8, "busy", 4, 0);
            rig->doc->cur = Buff::kCursor + 8;
            rig->doc->TX(PORT_RELAYOUT, 1, 5);
        }
        // As the document window goes: holding its own lock, it deletes the port and waits for
        // the thread, which must give up the pass it may be waiting to start.
        rig->window->Lock();
        delete_port(rig->port);
        status_t result = B_ERROR;
        EXPECT_EQ(wait_for_thread_etc(rig->drawThread, 30000000, &result), B_OK);
        rig->drawThread = -1;
        rig->window->Unlock();
        delete rig;
    }
}

TEST(MapViewConcurrent, KeysAreDrawnByTheWindowsThreadUnlessTheDocumentIsBusy)
{
    MapViewRig::Options o = Drawing();
    o.smooth = false;
    MapViewRig rig(Lines(40), o);
    ASSERT_TRUE(rig.WaitFor([&] {
        MapViewRig::Hold hold(rig, false);
        return rig.view->passes > 0 && port_count(rig.port) == 0;
    }));
    ExpectScreenMatches(rig);

    // An idle document: the key is edited and drawn before the window's loop goes on.
    rig.Type("x");
    rig.Drain();
    EXPECT_EQ(rig.LastPassThread(), rig.window->Thread());
    EXPECT_EQ(rig.Text().substr(0, 2), "xv");
    ExpectScreenMatches(rig);

    // A busy document (its lock held here): the keys wait in its queue, in order, and are drawn
    // by the drawing thread once it has handled them.
    rig.doc->Lock();
    rig.Type("ab");
    EXPECT_TRUE(rig.WaitFor([&] { return rig.doc->MessageQueue()->CountMessages() == 2; }));
    EXPECT_EQ(rig.Text().substr(0, 2), "xv");
    rig.doc->Unlock();
    rig.Drain();
    EXPECT_EQ(rig.Text().substr(0, 4), "xabv");
    ASSERT_TRUE(rig.WaitFor([&] {
        MapViewRig::Hold hold(rig, false);
        return port_count(rig.port) == 0 && rig.LastPassThread() == rig.drawThread;
    }));
    ExpectScreenMatches(rig);

    // Typing resumes on the window's thread, after them.
    rig.Type("c");
    rig.Drain();
    EXPECT_EQ(rig.LastPassThread(), rig.window->Thread());
    EXPECT_EQ(rig.Text().substr(0, 5), "xabcv");
    ExpectScreenMatches(rig);
}

}  // namespace
