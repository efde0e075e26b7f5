// Cursors: BApplication::SetCursor with the editor's two cursors, cursor data and BCursor objects
// reaches the display server.

#include <gtest/gtest.h>

#include "kit/app/Application.h"
#include "kit/interface/Cursor.h"
#include "kit/interface/Window.h"
#include "kit/server/ServerTesting.h"
#include "tests/support/window/WindowHarness.h"

namespace {

// Sets cursors through the application and reads back the id the server holds, one form after
// another: built-in data, data made here, then a BCursor object. The calls without a sync argument
// are followed by wait_idle, so the id is read only after the server has caught up.
TEST(ServerCursor, SetCursorReachesTheServer)
{
    BApplication app("application/x-vnd.test-cursors");
    BWindow *window = new BWindow(BRect(0, 0, 99, 99), "cursor", B_TITLED_WINDOW, 0);
    ASSERT_TRUE(test_window::show_and_settle(window));

    app.SetCursor(B_I_BEAM_CURSOR);
    kit_private::testing::wait_idle();
    EXPECT_EQ(kit_private::testing::current_cursor(), B_CURSOR_ID_I_BEAM);

    app.SetCursor(B_HAND_CURSOR);
    kit_private::testing::wait_idle();
    EXPECT_EQ(kit_private::testing::current_cursor(), B_CURSOR_ID_SYSTEM_DEFAULT);

    // Cursor data of our own: a small cross.
    unsigned char cross[68] = {16, 1, 7, 7};
    // After 4 header bytes come 32 image bytes and, from 36, 32 mask bytes, two per row. Row 7 is
    // all set; the others set only column 7.
    for (int row = 0; row < 16; row++) {
        cross[4 + row * 2] = row == 7 ? 0xff : 0x01;
        cross[5 + row * 2] = row == 7 ? 0xff : 0x00;
        cross[36 + row * 2] = 0xff;
        cross[37 + row * 2] = 0xff;
    }
    app.SetCursor(cross);
    kit_private::testing::wait_idle();
    EXPECT_EQ(kit_private::testing::current_cursor(), 0);

    // The true asks for a synchronous change, so no wait_idle is needed.
    app.SetCursor(B_CURSOR_I_BEAM, true);
    EXPECT_EQ(kit_private::testing::current_cursor(), B_CURSOR_ID_I_BEAM);
    BCursor data(cross);
    EXPECT_EQ(data.ID(), 0);
    EXPECT_NE(data, *B_CURSOR_I_BEAM);
    EXPECT_EQ(BCursor(B_I_BEAM_CURSOR), *B_CURSOR_I_BEAM);

    app.HideCursor();
    EXPECT_TRUE(app.IsCursorHidden());
    app.ShowCursor();
    EXPECT_FALSE(app.IsCursorHidden());
    test_window::quit(window);
}

}  // namespace
