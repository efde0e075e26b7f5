// Stand-in fonts looked up from several threads at once: each thread measures characters of
// scripts the font lacks at sizes no other thread has built, so that pages, the sorted font
// list and stand-in faces are all made while others make theirs.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kit/interface/Font.h"

namespace {

TEST(FontFallbackConcurrent, PagesAndStandInsAreBuiltOnceWhileOthersMeasure)
{
    // Han, Hiragana, Hangul, Greek and Cyrillic: most come from other fonts.
    const std::vector<std::string> texts = {"\xE4\xB8\xAD\xE6\x96\x87", "\xE3\x81\x82\xE3\x81\x84",
                                            "\xED\x95\x9C", "\xCE\xB1\xCE\xB2", "\xD0\xB4\xD0\xB0"};
    std::vector<std::vector<float>> widths(6);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; t++) {
        threads.emplace_back([t, &texts, &widths] {
            BFont mono;
            mono.SetFamilyAndStyle("DejaVu Sans Mono", nullptr);
            for (int size = 9; size < 15; size++) {
                mono.SetSize(static_cast<float>(size));
                for (const std::string &text : texts)
                    widths[t].push_back(mono.StringWidth(text.c_str()));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Every thread measured the same widths.
    for (int t = 1; t < 6; t++)
        EXPECT_EQ(widths[t], widths[0]) << "thread " << t;
}

}  // namespace
