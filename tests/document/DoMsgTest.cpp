// DoMsg: status texts posted to a window.

#include <gtest/gtest.h>

#include <string>

#include "messages/Messages.h"
#include "document/DoMsg.h"
#include "support/DocTest.h"

using namespace docfixture;

namespace {

TEST(DoMsg, FormatsAndPostsTheStatusText)
{
    StandInWindow window;
    DoMsg(&window, "Line %d", 7);
    DoMsg(&window, "Saved", 3);  // a format without a conversion shows itself
    DoMsg(&window, std::string(600, 'w').c_str(), 0);
    DoMsg(nullptr, "nobody hears this", 0);
    std::vector<std::string> texts = window.Statuses();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Line 7");
    EXPECT_EQ(texts[1], "Saved");
    EXPECT_EQ(texts[2], std::string(511, 'w'));
    EXPECT_EQ(window.Count(MSG_STATUS_TEXT), 3);
}

}  // namespace
