// A scroll bar in a window on the headless display: an arrow held down repeats until released;
// the wheel over the bar moves it; a drag that leaves the window holds the value at the end.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/ScrollBar.h"
#include "kit/interface/Window.h"
#include "tests/support/window/WindowHarness.h"

namespace inject = kit_private::testing;

namespace {

class Bar : public BScrollBar {
public:
    Bar() : BScrollBar(BRect(0, 0, 14, 199), "bar", nullptr, 0, 1000, B_VERTICAL) {}
    void ValueChanged(float v) override
    {
        std::lock_guard<std::mutex> hold(lock);
        values.push_back(v);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return values.size();
    }
    std::vector<float> Values()
    {
        std::lock_guard<std::mutex> hold(lock);
        return values;
    }
    std::mutex lock;
    std::vector<float> values;
};

class BarWindow : public testing::Test {
protected:
    void SetUp() override
    {
        window = new BWindow(BRect(100, 100, 199, 299), "bar", B_TITLED_WINDOW, 0);
        bar = new Bar();
        window->AddChild(bar);
        ASSERT_TRUE(test_window::show_and_settle(window));
    }
    void TearDown() override { test_window::quit(window); }
    BWindow *window = nullptr;
    Bar *bar = nullptr;
};

// Setting the range a bar already has asks for no redraw (a view that sets its bars' ranges on
// every pass would otherwise redraw them after every keystroke); a new range does.
TEST_F(BarWindow, TheSameRangeAgainDrawsNothing)
{
    ASSERT_TRUE(window->Lock());
    window->UpdateIfNeeded();
    bar->SetRange(0, 1000);
    EXPECT_FALSE(window->NeedsUpdate());
    bar->SetRange(0, 2000);
    EXPECT_TRUE(window->NeedsUpdate());
    window->UpdateIfNeeded();
    bar->SetRange(0, 2000);
    EXPECT_FALSE(window->NeedsUpdate());
    window->Unlock();
}

TEST_F(BarWindow, AHeldArrowRepeatsUntilReleased)
{
    BPoint down(7, 192);
    inject::inject_mouse_move(window, down, 0);
    inject::inject_mouse_button(window, down, B_PRIMARY_MOUSE_BUTTON, true);
    ASSERT_TRUE(test_window::wait_for(window, [&] { return bar->Count() >= 5; }));
    inject::inject_mouse_button(window, down, B_PRIMARY_MOUSE_BUTTON, false);
    test_window::settle(window);
    std::vector<float> values = bar->Values();
    for (size_t i = 0; i < values.size(); i++)
        EXPECT_FLOAT_EQ(values[i], (float)(i + 1));  // one small step each
    // Pressing again starts from where it stopped.
    size_t before = values.size();
    test_window::click(window, down);
    EXPECT_GE(bar->Count(), before + 1);
}

TEST_F(BarWindow, TheWheelOverTheBarAndADragOutOfTheWindow)
{
    inject::inject_mouse_move(window, BPoint(7, 100), 0);
    inject::inject_wheel(window, 0, -2);  // two notches towards the user: down
    test_window::settle(window);
    ASSERT_EQ(bar->Values(), std::vector<float>{6});
    // Drag the thumb far below the window and let go there.
    window->Lock();
    BRect thumb = bar->ThumbRect();
    window->Unlock();
    BPoint grab(7, thumb.top + 3);
    inject::inject_mouse_move(window, grab, 0);
    inject::inject_mouse_button(window, grab, B_PRIMARY_MOUSE_BUTTON, true);
    inject::inject_mouse_move(window, BPoint(7, 900), B_PRIMARY_MOUSE_BUTTON);
    inject::inject_mouse_button(window, BPoint(7, 900), B_PRIMARY_MOUSE_BUTTON, false);
    test_window::settle(window);
    EXPECT_FLOAT_EQ(bar->Values().back(), 1000);
}

}  // namespace
