// The relay and the editor's life: not running yet, appearing later, going away and coming back.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/RelayFixture.h"

namespace {

using RelayEditorTest = RelayFixture;

const char kNotRunning[] = "Couldn't connect, Load ONDLE first\n";

TEST_F(RelayEditorTest, WithoutAnEditorEveryKeySaysSoAndTheRelayGoesOn)
{
    auto relay = StartRelay();
    size_t from = relay->Output().size();
    // Three keys that would be sent, and a window choice that sends nothing.
    relay->Type("ab\033w3\033[A");
    std::string three = std::string(kNotRunning) + kNotRunning + kNotRunning;
    ASSERT_TRUE(relay->WaitFor(three, from));
    relay->Type("\033?");
    ASSERT_TRUE(relay->WaitFor("\t?: Help (this text)\n", from));
    EXPECT_EQ(relay->Output().substr(from).substr(0, three.size() + 1), three + " ");
    EXPECT_TRUE(relay->Running());
    relay->Type("\033q");
    EXPECT_EQ(relay->WaitForExit(), 0);
}

TEST_F(RelayEditorTest, AnEditorStartedLaterIsFoundAndOneRestartedIsFoundAgain)
{
    auto relay = StartRelay();
    size_t from = relay->Output().size();
    relay->Type("a");
    ASSERT_TRUE(relay->WaitFor(kNotRunning, from));

    auto editor = std::make_unique<EditorStandIn>();
    ASSERT_TRUE(editor->Listening());
    relay->Type("bc");
    ASSERT_TRUE(editor->WaitForRawChar('c'));
    ASSERT_EQ(editor->Keys().size(), 2u);
    EXPECT_EQ(editor->Keys()[0].rawChar, 'b');

    // The editor goes away: keys say so again, and the relay keeps running.
    editor.reset();
    from = relay->Output().size();
    relay->Type("d");
    ASSERT_TRUE(relay->WaitFor(kNotRunning, from));
    EXPECT_TRUE(relay->Running());

    // A new editor gets the keys typed from then on.
    editor = std::make_unique<EditorStandIn>();
    ASSERT_TRUE(editor->Listening());
    relay->Type("e#");
    ASSERT_TRUE(editor->WaitForRawChar('#'));
    ASSERT_EQ(editor->Keys().size(), 2u);
    EXPECT_EQ(editor->Keys()[0].rawChar, 'e');
    relay->Type("\033q");
    EXPECT_EQ(relay->WaitForExit(), 0);
}

}  // namespace
