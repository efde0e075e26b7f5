// The editing view on a real X server: keys typed with xdotool reach the document through the
// view, and the pixels X shows for the window (read back with xwd) are those of a direct render.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/server/ServerTesting.h"
#include "support/MapViewRig.h"

namespace {

MapViewRig::Options Drawing()
{
    MapViewRig::Options o;
    o.thread = true;
    return o;
}

bool Shell(const std::string &command)
{
    return system(command.c_str()) == 0;
}

uint32 Big32(const unsigned char *p)
{
    return (uint32)p[0] << 24 | (uint32)p[1] << 16 | (uint32)p[2] << 8 | p[3];
}

// The window's pixels as X has them, 0x00RRGGBB row by row, from an xwd dump (32 bits a pixel).
bool XPixels(unsigned long window, BRect rect, std::vector<uint32> *out)
{
    const std::string command = "xwd -silent -id " + std::to_string(window);
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    std::vector<unsigned char> dump;
    unsigned char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        dump.insert(dump.end(), chunk, chunk + n);
    if (pclose(pipe) != 0 || dump.size() < 100)
        return false;
    const uint32 headerSize = Big32(&dump[0]);
    const uint32 width = Big32(&dump[16]);
    const uint32 height = Big32(&dump[20]);
    const uint32 byteOrder = Big32(&dump[28]);
    const uint32 bitsPerPixel = Big32(&dump[44]);
    const uint32 bytesPerLine = Big32(&dump[48]);
    const uint32 colours = Big32(&dump[76]);
    if (bitsPerPixel != 32)
        return false;
    const size_t pixels = headerSize + (size_t)colours * 12;
    if (dump.size() < pixels + (size_t)bytesPerLine * height || rect.right >= width ||
        rect.bottom >= height)
        return false;
    out->clear();
    for (int32 y = (int32)rect.top; y <= (int32)rect.bottom; y++)
        for (int32 x = (int32)rect.left; x <= (int32)rect.right; x++) {
            const unsigned char *p = &dump[pixels + (size_t)y * bytesPerLine + (size_t)x * 4];
            const uint32 v = byteOrder == 0 ? (uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16
                                            : (uint32)p[3] | (uint32)p[2] << 8 | (uint32)p[1] << 16;
            out->push_back(v & 0xffffff);
        }
    return true;
}

TEST(MapViewX11, KeysTypedOnTheKeyboardReachTheDocumentAndTheScreenShowsThem)
{
    MapViewRig rig("first line\nsecond line\n", Drawing());
    rig.Drain();
    const unsigned long id = kit_private::testing::x11_window(rig.window);
    ASSERT_NE(id, 0u) << "not on an X server";
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(id)));
    ASSERT_TRUE(Shell("xdotool type --delay 5 'typed {here}'"));
    ASSERT_TRUE(Shell("xdotool key Return"));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Text().rfind("typed {here}\nfirst", 0) == 0; }));

    // Settled: the port is empty and no pass is running (the window's lock is free).
    ASSERT_TRUE(rig.WaitFor([&] {
        MapViewRig::Hold hold(rig, false);
        return port_count(rig.port) == 0 && rig.view->drawnCaret.x >= 0;
    }));
    const BRect area(0, 0, 300, 80);
    float caretX = -1;
    {
        MapViewRig::Hold hold(rig, false);
        caretX = rig.view->drawnCaret.x - rig.view->origin.x;
    }
    std::vector<uint32> screen;
    ASSERT_TRUE(XPixels(id, area, &screen));
    std::vector<uint32> direct = rig.DirectPixels(area);
    MapViewRig::DropColumn(screen, area, caretX);
    MapViewRig::DropColumn(direct, area, caretX);
    ASSERT_EQ(screen.size(), direct.size());
    size_t wrong = 0;
    for (size_t i = 0; i < screen.size(); i++)
        wrong += screen[i] != direct[i];
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
