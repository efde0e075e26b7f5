// The About window on a real X server: it maps at its size with its title, and its arena keeps
// changing on the screen as the figures fly. What the X server shows is read with xwd, as
// another client would.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "about/TWindow.h"
#include "kit/server/ServerTesting.h"
#include "tests/support/window/WindowHarness.h"
#include "tests/support/XProgram.h"

namespace {

using xprogram::Shell;

// The value after "label:" in xwininfo's report.
std::string Field(const std::string &report, const std::string &label)
{
    size_t at = report.find(label);
    if (at == std::string::npos)
        return "";
    size_t start = report.find_first_not_of(' ', at + label.size());
    size_t end = report.find('\n', start);
    return report.substr(start, end - start);
}

}  // namespace

TEST(AboutOnX, MapsAndAnimates)
{
    test_window::use_test_display();
    TWindow *w = ShowAbout();
    ASSERT_TRUE(test_window::settle(w));
    const unsigned long xid = kit_private::testing::x11_window(w);
    ASSERT_NE(xid, 0u);
    const std::string id = std::to_string(xid);

    // Mapped, with its title and its fixed size (the content is 202 pixels square).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string info;
    while (std::chrono::steady_clock::now() < deadline) {
        info = Shell("xwininfo -id " + id + " 2>/dev/null");
        if (Field(info, "Map State:") == "IsViewable")
            break;
        test_window::settle(w);
    }
    EXPECT_EQ(Field(info, "Map State:"), "IsViewable") << info;
    EXPECT_EQ(Field(info, "Width:"), "202");
    EXPECT_EQ(Field(info, "Height:"), "202");
    EXPECT_NE(info.find("\"About ONDLE\""), std::string::npos) << info;

    // Two pictures of the window taken one after the other differ once the figures have moved.
    const std::string grab = "xwd -silent -id " + id + " 2>/dev/null";
    const std::string first = Shell(grab);
    ASSERT_GT(first.size(), 202u * 202u);
    bool changed = false;
    while (!changed && std::chrono::steady_clock::now() < deadline) {
        test_window::settle(w);
        changed = Shell(grab) != first;
    }
    EXPECT_TRUE(changed) << "the arena on the screen never changed";
    test_window::quit(w);
}
