// The interface kit's drawing and measuring beside the raw Cairo calls doing the same work.
// Each pair shares its set-up; "Kit" runs through BFont/BView, "Cairo" straight on the surface.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <string>

#include "kit/interface/Bitmap.h"
#include "kit/interface/Font.h"
#include "kit/interface/View.h"

namespace {

// Times four jobs in pairs: measuring a string, drawing a page of text, shifting an image by one
// text line and inverting a caret-sized bar. The kit benchmarks that draw use a view attached to a
// locked offscreen bitmap; their counterparts use a Cairo image surface of the same 1200 × 900
// pixels. Fonts, bitmaps and surfaces are made before the timed loop and released after it, so
// their cost stays out of the results.
const char kLine[] =
    "      for (int32 i = 0; i < count; i++) total += widths[i] * scale; // 80 bytes.";
// sizeof counts the terminating NUL, hence the - 1. The kit calls are given the length 80 while
// Cairo reads up to the NUL, so both handle the same text only while this holds.
static_assert(sizeof(kLine) - 1 == 80);

// The size goes into the font matrix and the other matrix stays identity, so 12 means 12 pixels
// per em. The scaled font keeps what it needs of the face and options, which are released here;
// the caller must release the font with cairo_scaled_font_destroy.
cairo_scaled_font_t *RawFont(const char *family, float size)
{
    cairo_font_options_t *o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_face_t *face = cairo_toy_font_face_create(family, CAIRO_FONT_SLANT_NORMAL,
                                                         CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t m, id;
    cairo_matrix_init_scale(&m, size, size);
    cairo_matrix_init_identity(&id);
    cairo_scaled_font_t *f = cairo_scaled_font_create(face, &m, &id, o);
    cairo_font_face_destroy(face);
    cairo_font_options_destroy(o);
    return f;
}

// --- StringWidth of an 80-byte line ---------------------------------------------------------

void StringWidth_Kit(benchmark::State &state)
{
    BFont font(be_fixed_font);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.StringWidth(kLine, 80));
}
BENCHMARK(StringWidth_Kit);

void StringWidth_Cairo(benchmark::State &state)
{
    cairo_scaled_font_t *f = RawFont(be_fixed_font->FamilyName(), 12);
    cairo_text_extents_t e;
    for (auto _ : state) {
        cairo_scaled_font_text_extents(f, kLine, &e);
        benchmark::DoNotOptimize(e.x_advance);
    }
    cairo_scaled_font_destroy(f);
}
BENCHMARK(StringWidth_Cairo);

// --- 50 lines of 80 characters into 1200 × 900 -----------------------------------------------

void DrawLines_Kit(benchmark::State &state)
{
    BBitmap bitmap(BRect(0, 0, 1199, 899), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    BView *view = new BView(bitmap.Bounds(), "draw", 0, 0);
    bitmap.AddChild(view);
    bitmap.Lock();
    view->SetFont(be_fixed_font);
    view->SetHighColor(230, 230, 230);
    for (auto _ : state) {
        for (int line = 0; line < 50; line++)
            view->DrawString(kLine, 80, BPoint(4, 15 + line * 17));
        view->Sync();
    }
    bitmap.Unlock();
}
BENCHMARK(DrawLines_Kit)->Unit(benchmark::kMicrosecond);

void DrawLines_Cairo(benchmark::State &state)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1200, 900);
    cairo_t *cr = cairo_create(s);
    cairo_scaled_font_t *f = RawFont(be_fixed_font->FamilyName(), 12);
    cairo_set_scaled_font(cr, f);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    for (auto _ : state) {
        for (int line = 0; line < 50; line++) {
            cairo_move_to(cr, 4, 15 + line * 17);
            cairo_show_text(cr, kLine);
        }
        cairo_surface_flush(s);
    }
    cairo_scaled_font_destroy(f);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
BENCHMARK(DrawLines_Cairo)->Unit(benchmark::kMicrosecond);

// --- CopyBits of a full view (scrolling by one 17-pixel line) ----------------------------------

void CopyBits_Kit(benchmark::State &state)
{
    BBitmap bitmap(BRect(0, 0, 1199, 899), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    BView *view = new BView(bitmap.Bounds(), "draw", 0, 0);
    bitmap.AddChild(view);
    bitmap.Lock();
    bool down = false;
    for (auto _ : state) {
        // BRect edges are inclusive, so rows 0 to 882 and 17 to 899 are 883 rows each. The first
        // pass moves the image up, the next one down.
        BRect src(0, 0, 1199, 882), dst(0, 17, 1199, 899);
        if (down)
            view->CopyBits(src, dst);
        else
            view->CopyBits(dst, src);
        down = !down;
    }
    bitmap.Unlock();
}
BENCHMARK(CopyBits_Kit)->Unit(benchmark::kMicrosecond);

void CopyBits_Raw(benchmark::State &state)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1200, 900);
    bool down = false;
    for (auto _ : state) {
        // Cairo requires a flush before its pixels are touched directly, and the changed area
        // marked dirty afterwards.
        cairo_surface_flush(s);
        unsigned char *data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        // The two areas overlap, so row order matters. Moving down starts at the bottom: row 899
        // takes row 882 before 882 is overwritten. From the top, row 17 would take row 0 and row
        // 34 would then copy it again, repeating the first 17 rows down the image. Moving up runs
        // top first for the same reason.
        if (down) {
            for (int y = 899; y >= 17; y--)
                memmove(data + y * stride, data + (y - 17) * stride, 1200 * 4);
        } else {
            for (int y = 0; y <= 882; y++)
                memmove(data + y * stride, data + (y + 17) * stride, 1200 * 4);
        }
        cairo_surface_mark_dirty_rectangle(s, 0, down ? 17 : 0, 1200, 883);
        down = !down;
    }
    cairo_surface_destroy(s);
}
BENCHMARK(CopyBits_Raw)->Unit(benchmark::kMicrosecond);

// --- InvertRect of a caret (1 × 16) ----------------------------------------------------------

void InvertCaret_Kit(benchmark::State &state)
{
    BBitmap bitmap(BRect(0, 0, 1199, 899), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    BView *view = new BView(bitmap.Bounds(), "draw", 0, 0);
    bitmap.AddChild(view);
    bitmap.Lock();
    // Left and right both at 300 make one pixel column, and 200 to 215 makes 16 rows.
    for (auto _ : state)
        view->InvertRect(BRect(300, 200, 300, 215));
    bitmap.Unlock();
}
BENCHMARK(InvertCaret_Kit);

void InvertCaret_Cairo(benchmark::State &state)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1200, 900);
    cairo_t *cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (auto _ : state) {
        // Difference with white gives 1 - d per channel: 51 becomes 204, and the next pass brings
        // 51 back.
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 300, 200, 1, 16);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
BENCHMARK(InvertCaret_Cairo);

}  // namespace

BENCHMARK_MAIN();
