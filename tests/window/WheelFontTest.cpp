// Ctrl+wheel over the editing view: one Font Size step per turn, as the menu's items would; the
// wheel without Ctrl, or elsewhere in the window, keeps its ways.

#include <gtest/gtest.h>

#include <string>

#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/WindowFields.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/BSBar.h"
#include "support/WindowFixture.h"
#include "kit/interface/MenuItem.h"
#include "window/StatusView.h"

using namespace window_test;

namespace {

TEST(WheelFont, StepsFollowTheFontSizeMenu)
{
    struct Case {
        float size;
        bool up;
        float expected;
    } cases[] = {
        {12, true, 13}, {12, false, 11}, {12.5f, true, 13}, {12.5f, false, 12},
        {100, true, 100}, {4, false, 4}, {99, true, 100}, {5, false, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.up ? " up" : " down"));
        EXPECT_EQ(OndleWindow::StepFontSize(c.size, c.up), c.expected);
    }
}

class WheelFontWindow : public testing::Test {
protected:
    void SetUp() override
    {
        std::string text;
        for (int i = 0; i < 300; i++)
            text += "line " + std::to_string(i) + "\n";
        doc = NewDoc(text.c_str());
        win = NewWindow(doc);
        ASSERT_TRUE(win->Sync());
    }
    void TearDown() override
    {
        EndWindow(win);
        EndDoc(doc);
    }
    // The middle of a view, in window coordinates.
    BPoint Middle(BView *view)
    {
        win->Lock();
        BRect b = view->Bounds();
        BPoint p = win->ConvertFromScreen(view->ConvertToScreen(
            BPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2)));
        win->Unlock();
        return p;
    }
    void Wheel(BPoint where, float dy, int32 mods)
    {
        BMessage wheel(B_MOUSE_WHEEL_CHANGED);
        wheel.AddFloat("be:wheel_delta_x", 0);
        wheel.AddFloat("be:wheel_delta_y", dy);
        add_point(&wheel, "where", where);
        wheel.AddInt32(FIELD_MODIFIERS, mods);
        win->PostMessage(&wheel);
        // The font change is a message the window posts itself: two syncs let it through.
        ASSERT_TRUE(win->Sync());
        ASSERT_TRUE(win->Sync());
    }
    float Size()
    {
        win->Lock();
        float size = win->editView->font.Size();
        win->Unlock();
        return size;
    }
    float Scrolled()
    {
        win->Lock();
        float value = win->vBar->Value();
        win->Unlock();
        return value;
    }
    RecordingDoc *doc = nullptr;
    TestWindow *win = nullptr;
};

TEST_F(WheelFontWindow, CtrlWheelOverTheTextChangesTheSizeOneStep)
{
    const float start = Size();
    const BPoint text = Middle(win->editView);
    Wheel(text, -1, B_CONTROL_KEY);
    EXPECT_EQ(Size(), OndleWindow::StepFontSize(start, true));
    Wheel(text, 1, B_CONTROL_KEY);
    Wheel(text, 1, B_CONTROL_KEY);
    EXPECT_EQ(Size(), OndleWindow::StepFontSize(start, false));
    // The text did not scroll meanwhile.
    EXPECT_EQ(Scrolled(), 0);
    // The Font Size menu's label follows as after a menu choice.
    win->Lock();
    win->DoMenuFontSize();
    std::string label = win->fontSizeItem != nullptr ? win->fontSizeItem->Label() : "";
    win->Unlock();
    char expected[32];
    snprintf(expected, sizeof expected, "%1.1f Size", OndleWindow::StepFontSize(start, false));
    EXPECT_EQ(label, expected);
}

TEST_F(WheelFontWindow, WheelWithoutCtrlOrOutsideTheTextKeepsTheSize)
{
    const float start = Size();
    // Without Ctrl: the text scrolls, the size stays.
    Wheel(Middle(win->editView), 1, 0);
    EXPECT_GT(Scrolled(), 0);
    EXPECT_EQ(Size(), start);
    // Ctrl over the status bar: not the editing view's business.
    Wheel(Middle(win->status), -1, B_CONTROL_KEY);
    EXPECT_EQ(Size(), start);
}

}  // namespace
