// BAlert: the console form, the presenter hook and the record of recent alerts.

#include <gtest/gtest.h>

#include <string>

#include "kit/interface/Alert.h"

namespace {

int32 SecondButton(const BAlert &)
{
    return 1;
}

int32 NoSuchButton(const BAlert &)
{
    // Beyond the two buttons of the alert it is used with, whose valid answers are 0 and 1.
    return 7;
}

TEST(Alert, TheConsoleFormWritesTitleAndTextAndAnswersTheFirstButton)
{
    // The record is shared by the tests in this process, so it is emptied first; otherwise the
    // count of exactly one below could include earlier alerts.
    clear_recent_alerts();
    testing::internal::CaptureStderr();
    BAlert *alert = new BAlert("*notes.txt", "notes.txt: Couldn't open file for writing", "OK",
                               "Cancel");
    EXPECT_EQ(alert->Go(), 0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "*notes.txt\nnotes.txt: Couldn't open file for writing\n");

    std::vector<alert_record> alerts = recent_alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "*notes.txt");
    EXPECT_EQ(alerts[0].text, "notes.txt: Couldn't open file for writing");
    ASSERT_EQ(alerts[0].buttons.size(), 2u);
    EXPECT_EQ(alerts[0].buttons[1], "Cancel");
    EXPECT_EQ(alerts[0].type, B_INFO_ALERT);
    EXPECT_EQ(alerts[0].answer, 0);
}

TEST(Alert, APresenterChoosesTheAnswer)
{
    // The presenter stays set until it is replaced. The old one is kept and put back at the end,
    // so later tests don't get their answers from SecondButton.
    alert_presenter old = set_alert_presenter(SecondButton);
    EXPECT_EQ((new BAlert("t", "x", "A", "B", "C", B_WIDTH_AS_USUAL, B_STOP_ALERT))->Go(), 1);
    ASSERT_FALSE(recent_alerts().empty());
    EXPECT_EQ(recent_alerts().back().answer, 1);
    EXPECT_EQ(recent_alerts().back().type, B_STOP_ALERT);
    EXPECT_EQ(recent_alerts().back().buttons.size(), 3u);
    set_alert_presenter(NoSuchButton);
    // An answer outside the buttons counts as the first.
    EXPECT_EQ((new BAlert("t", "x", "A", "B"))->Go(), 0);
    EXPECT_EQ(recent_alerts().back().answer, 0);
    set_alert_presenter(nullptr);  // back to the console form
    testing::internal::CaptureStderr();
    EXPECT_EQ((new BAlert("t", "x", "A", "B"))->Go(), 0);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    set_alert_presenter(old);
}

TEST(Alert, ButtonsAndNullTexts)
{
    // Never shown: the constructor alone turns a null title and text into empty strings, and the
    // label after the null is dropped, not moved up.
    BAlert alert(nullptr, nullptr, "OK", nullptr, "never");
    EXPECT_STREQ(alert.Title(), "");
    EXPECT_STREQ(alert.Text(), "");
    EXPECT_EQ(alert.CountButtons(), 1);  // the buttons end at the first null
    EXPECT_STREQ(alert.ButtonLabel(0), "OK");
    // An index outside the buttons, above or below, answers null, so callers must check before
    // using the label.
    EXPECT_EQ(alert.ButtonLabel(1), nullptr);
    EXPECT_EQ(alert.ButtonLabel(-1), nullptr);
}

TEST(Alert, OnlyTheLatestAlertsAreKept)
{
    alert_presenter old = set_alert_presenter(SecondButton);
    clear_recent_alerts();
    // Forty alerts with the texts "0" to "39" go into a record that keeps 32. The oldest 40 - 32 =
    // 8 drop out, which leaves "8" at the front and "39" at the back.
    for (int i = 0; i < 40; i++)
        (new BAlert("title", std::to_string(i).c_str(), "OK"))->Go();
    std::vector<alert_record> alerts = recent_alerts();
    ASSERT_EQ(alerts.size(), 32u);
    EXPECT_EQ(alerts.front().text, "8");
    EXPECT_EQ(alerts.back().text, "39");
    set_alert_presenter(old);
}

}  // namespace
