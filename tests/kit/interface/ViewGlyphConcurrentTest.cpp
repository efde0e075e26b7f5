// Several drawing threads share the glyph mask cache: each draws into its own bitmap with the same
// fonts while a small budget makes the cache drop and render masks again all the time. Every
// thread must still get Cairo's bytes.
//
// The scenario runs in a process of its own (the test binary started again for it alone): Cairo
// 1.16 takes its glyph cache's lock and a scaled font's lock in both orders (the cache drops
// glyphs of other fonts when it overflows while glyphs are looked up under their font's lock),
// and ThreadSanitizer reports that as soon as a test makes Cairo's cache overflow after other
// tests' threads have measured many fonts. No lock of the mask cache takes part in it; a fresh
// process keeps the report to what this test itself does.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kit/interface/Bitmap.h"
#include "kit/interface/Font.h"
#include "kit/interface/View.h"
#include "kit/interface/ViewGlyphs.h"

namespace {

std::string Utf8(uint32 cp)
{
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

// Short lines of many different characters, so that together they need far more than the budget.
std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (uint32 first : {0x21u, 0x30u, 0x41u, 0x50u, 0x61u, 0x70u, 0xC0u, 0xD0u, 0xE0u, 0xF0u}) {
        std::string line;
        for (uint32 cp = first; cp < first + 14; cp++)
            line += Utf8(cp);
        lines.push_back(line);
    }
    return lines;
}

// What one thread draws: every line in two sizes of one font, into a bitmap of its own.
std::vector<uint8> DrawAll(const std::vector<std::string> &lines, float size)
{
    BBitmap bitmap(BRect(0, 0, 199, 39), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    BView *view = new BView(bitmap.Bounds(), "text", B_FOLLOW_NONE, 0);
    bitmap.AddChild(view);
    bitmap.Lock();
    auto *bits = static_cast<uint8 *>(bitmap.Bits());
    for (int32 i = 0; i < bitmap.BitsLength(); i++)
        bits[i] = (uint8)(i * 13 + 5);
    BFont font;
    font.SetFamilyAndStyle("DejaVu Sans Mono", "Book");
    view->SetHighColor(30, 40, 200);
    for (size_t i = 0; i < lines.size(); i++) {
        for (float s : {size, size + 2}) {
            font.SetSize(s);
            view->SetFont(&font);
            view->DrawString(lines[i].c_str(), BPoint(1.5f + (float)i, 14 + (s - size) * 5));
        }
    }
    std::vector<uint8> out(bits, bits + bitmap.BitsLength());
    bitmap.Unlock();
    return out;
}

// The scenario; answers what went wrong, empty when nothing did.
std::string ShareASmallCache()
{
    const std::vector<std::string> lines = Lines();
    const float sizes[] = {10, 11, 12, 10};
    const int kThreads = 4;
    std::vector<std::vector<uint8>> expected;
    glyph_detail::SetByHand(false);
    for (float size : sizes)
        expected.push_back(DrawAll(lines, size));
    glyph_detail::SetByHand(true);

    glyph_detail::SetMaskBudget(8 * 1024);
    std::vector<int> mismatches(kThreads, 0);
    std::vector<uint64> byHand(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            const uint64 before = glyph_detail::DrawnByHandOnThisThread();
            for (int round = 0; round < 20; round++)
                if (DrawAll(lines, sizes[t]) != expected[(size_t)t])
                    mismatches[(size_t)t]++;
            byHand[(size_t)t] = glyph_detail::DrawnByHandOnThisThread() - before;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::string problems;
    if (glyph_detail::MaskBytes() > 8 * 1024)
        problems += "the cache holds " + std::to_string(glyph_detail::MaskBytes()) + " bytes\n";
    for (int t = 0; t < kThreads; t++) {
        if (mismatches[(size_t)t] != 0)
            problems += "thread " + std::to_string(t) + ": " + std::to_string(mismatches[(size_t)t]) +
                        " of 20 rounds differ from Cairo\n";
        if (byHand[(size_t)t] == 0)
            problems += "thread " + std::to_string(t) + " never drew by hand\n";
    }
    return problems;
}

TEST(GlyphMaskCacheConcurrent, ThreadsSharingASmallCacheGetCairosBytes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problems = ShareASmallCache();
            fputs(problems.c_str(), stderr);
            exit(problems.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
