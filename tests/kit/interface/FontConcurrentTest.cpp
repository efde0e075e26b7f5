// Fonts used from several threads at once: first use of a size, pages of non-ASCII characters
// built while others measure, and drawing into separate bitmaps.

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "kit/interface/Bitmap.h"
#include "kit/interface/Font.h"
#include "kit/interface/View.h"

namespace {

// Runs the same font work on several threads and requires identical results from each. A latch
// holds the threads until all have arrived, so that they reach the font code together. Each thread
// writes only to its own slot of a vector sized beforehand, which needs no lock, and the main
// thread compares the slots after joining. One test shares a single BFont for measuring; the other
// gives each thread its own font, view and bitmap.
constexpr int kThreads = 6;

TEST(FontConcurrent, SharedFontMeasuresTheSameOnEveryThread)
{
    // Sizes no other test uses, so the instances are built while the threads race.
    const float sizes[] = {17.25f, 18.75f, 31.5f};
    const char *texts[] = {"plain ASCII text", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xD0\x96\xD0\xB8",
                           "\xE4\xB8\xAD\xE6\x96\x87 \xCE\xB1\xCE\xB2\xCE\xB3", "\xFF\xFE broken"};
    for (float size : sizes) {
        BFont shared(be_plain_font);
        shared.SetSize(size);
        std::latch start(kThreads);
        std::vector<std::vector<float>> results(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; t++)
            threads.emplace_back([&, t] {
                // Blocks until all six threads are here, so none gets a head start at building the
                // new size.
                start.arrive_and_wait();
                for (int round = 0; round < 20; round++)
                    for (const char *text : texts)
                        results[t].push_back(shared.StringWidth(text));
                font_height h;
                shared.GetHeight(&h);
                results[t].push_back(h.ascent);
            });
        for (std::thread &th : threads)
            th.join();
        for (int t = 1; t < kThreads; t++)
            EXPECT_EQ(results[t], results[0]) << "size " << size << " thread " << t;
        BFont fresh(be_plain_font);
        fresh.SetSize(size);
        // Index 1 is the second text of the first round, compared with a font object the threads
        // never touched.
        EXPECT_EQ(results[0][1], fresh.StringWidth(texts[1]));
    }
}

TEST(FontConcurrent, ThreadsDrawIntoTheirOwnBitmaps)
{
    std::latch start(kThreads);
    std::vector<std::vector<uint8>> pixels(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            BBitmap bitmap(BRect(0, 0, 199, 39), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
            BView *view = new BView(bitmap.Bounds(), "draw", 0, 0);
            bitmap.AddChild(view);
            BFont font(be_fixed_font);
            font.SetSize(14.5f);
            start.arrive_and_wait();
            bitmap.Lock();
            view->SetFont(&font);
            view->SetHighColor(255, 255, 255);
            view->DrawString("int main(void) { \xE2\x86\x92 }", BPoint(3, 25));
            // Drawing must be finished before the pixels are read.
            view->Sync();
            const uint8 *bits = (const uint8 *)bitmap.Bits();
            // The bitmap dies with this lambda, so its bytes are copied out.
            pixels[t].assign(bits, bits + bitmap.BitsLength());
            bitmap.Unlock();
        });
    for (std::thread &th : threads)
        th.join();
    // Blank bitmaps would also be equal, so at least one byte must be non-zero.
    bool inked = false;
    for (uint8 b : pixels[0])
        inked |= b != 0;
    EXPECT_TRUE(inked);
    for (int t = 1; t < kThreads; t++)
        EXPECT_TRUE(pixels[t] == pixels[0]) << "thread " << t;
}

}  // namespace
