#pragma once
// ViewBase: how one document is laid out in one view mode. It answers where a byte position lies on
// the laid-out document (Locate), which position lies nearest a point (Place) and which line and
// column a position has (Locate2), and it draws a rectangle of the document onto a view in the
// current mode (Draw, handing over to DrawTxt, DrawHex or DrawHTML).
//
// Design note. A ViewBase keeps no text and no drawing surface. Its owner (the editing view) points it
// at a drawing view, the font metrics and the document with Target immediately before every Draw,
// Locate, Locate2 or Place, so one object draws either into the editing view or into its offscreen
// surface and measures with whichever view it was last pointed at. There is no lock here: every call
// from Target to the end of the operation that follows runs with the document locked by the caller,
// and the two threads that share one editing view's renderer (the window's and the view's drawing
// thread) both hold the window's lock while they use it, so one thread's Target never interleaves
// with the other's use. The document, the view and the scheme are borrowed, never owned.
//
// Coordinates. Document coordinates place the laid-out document on an unbounded plane in float
// pixels; line L of a text mode occupies y = L * lineHeight to (L + 1) * lineHeight with its baseline
// at the bottom of that band, and text starts at x = 4. View coordinates are document coordinates
// minus the origin the drawing view shows.

#include "document/Forward.h"
#include "messages/Codes.h"  // ViewMode
#include "kit/interface/GraphicsDefs.h"
#include "kit/interface/Rect.h"
#include "kit/support/SupportDefs.h"
#include "store/Forward.h"

class BView;
struct HtmlCheckpoints;

class ViewBase {
public:
    // Sets nothing: the owner sets mode and scheme at once.
    ViewBase();
    ~ViewBase();
    ViewBase(const ViewBase &) = delete;
    ViewBase &operator=(const ViewBase &) = delete;

    // Stores the drawing view, the metrics and the document, and copies the document's text tree
    // root (balancing may have replaced it since the last call).
    void Target(BView *view, float lineHeight, float glyphHeight, float width, Buff *doc);

    // Draws the part of the document in rect (the target's view coordinates) when the target shows
    // the document from (originX, originY).
    void Draw(BRect rect, float originX, float originY);

    // The caret point of pos in document coordinates: the left edge of its cell and the top of its
    // line band. In the text modes a place inside a UTF-8 character locates where it begins.
    void Locate(float &x, float &y, int32 pos);
    // The status bar's column and 0-based line of pos, in every mode.
    void Locate2(int32 &column, int32 &line, int32 pos);
    // The byte position nearest the point (document coordinates), by a binary search of Locate;
    // in the text modes never a place inside a UTF-8 character.
    int32 Place(float x, float y);

    // Sets the target view's high colour.
    void SHC(const rgb_color &c);

    // Copies the n bytes of in to out, a tab becoming four spaces and every other byte below 32
    // dropped; answers the bytes written (at most 4 * n).
    static int32 MassageTxt(const char *in, int32 n, char *out);

    // ---- fields: the mode, scheme and targets set by the owner, and the metrics ----------
    int32 mode;          // a ViewMode
    rgb_color *scheme;   // the colour scheme in force, an entry of schemetab
    Buff *doc;           // the document, set by Target
    BView *target;       // the view drawn into and measured with, set by Target
    float lineHeight;    // line pitch in pixels
    float glyphHeight;   // height of the caret and of a selection band
    float viewWidth;     // width of the editing view (the HTML preview wraps at it)
    nnode *tree;         // the document's text tree root, copied by Target

private:
    // Layout checkpoints of the HTML preview (ViewHTML.cpp), made on first use; owned.
    HtmlCheckpoints *htmlMarks = nullptr;

    // Text layout (ViewBase.cpp). LineTop is the top of pos's line band.
    float LineTop(int32 pos);
    void LocTxt(float &x, float &y, int32 pos);
    void LocTxt2(int32 &column, int32 &line, int32 pos);
    // Hex layout: the cell of byte pos (ViewBase.cpp).
    void LocHex(float &x, float &y, int32 pos);

    // The renderers, one source each.
    void DrawTxt(BRect rect, float originX, float originY);   // ViewText.cpp
    void DrawHex(BRect rect, float originX, float originY);   // ViewHex.cpp
    void DrawHTML(BRect rect, float originX, float originY);  // ViewHTML.cpp
};
