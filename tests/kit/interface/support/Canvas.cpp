/*
 * Draws through a real view into an off-screen bitmap and turns the pixels into text that tests
 * can compare. The constructor locks the bitmap and the destructor unlocks it, so a canvas is held
 * locked for its whole life. Picture joins what Rows reads back, and Pic builds the expected text
 * with the same newline after every row.
 */
#include "support/Canvas.h"

Canvas::Canvas(int32 width, int32 height)
    : bitmap(BRect(0, 0, width - 1, height - 1), B_BITMAP_ACCEPTS_VIEWS, B_RGB32)
{
    view = new BView(bitmap.Bounds(), "canvas", B_FOLLOW_NONE, B_WILL_DRAW);
    bitmap.AddChild(view);
    bitmap.Lock();
    Clear();
    view->SetHighColor(kPen);
    view->SetLowColor(kBack);
}

Canvas::~Canvas()
{
    bitmap.Unlock();
}

void Canvas::Clear(rgb_color c)
{
    uint8 *bits = (uint8 *)bitmap.Bits();
    for (int32 y = 0; y <= bitmap.Bounds().IntegerHeight(); y++) {
        // Rows are found through BytesPerRow, since a row may be longer than its pixels.
        uint32 *row = (uint32 *)(bits + y * bitmap.BytesPerRow());
        for (int32 x = 0; x <= bitmap.Bounds().IntegerWidth(); x++)
            row[x] = 0xFF000000u | (c.red << 16) | (c.green << 8) | c.blue;
    }
}

std::vector<std::string> Canvas::Rows() const
{
    std::vector<std::string> rows;
    for (int32 y = 0; y <= bitmap.Bounds().IntegerHeight(); y++) {
        std::string row;
        for (int32 x = 0; x <= bitmap.Bounds().IntegerWidth(); x++) {
            rgb_color c = bitmap.PixelAt(x, y);
            // Both named colours have alpha 255, so only red, green and blue decide the character.
            c.alpha = 255;
            row += c == kBack ? '.' : c == kPen ? '#' : '+';
        }
        rows.push_back(row);
    }
    return rows;
}

std::string Canvas::Picture() const
{
    std::string s;
    for (const std::string &r : Rows())
        s += r + "\n";
    return s;
}

std::string Pic(std::initializer_list<const char *> rows)
{
    std::string s;
    for (const char *r : rows)
        s += std::string(r) + "\n";
    return s;
}
