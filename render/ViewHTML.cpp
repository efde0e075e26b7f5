// DrawHTML: the preview of the HTML view mode. It flows the document's words into lines as wide as
// the view, black on white, obeying line breaks, paragraphs, list items, table rows, rules, bold,
// italic, headings one to five and links (blue, underlined); every other tag is swallowed. The call
// leaves its last font set on the target view.
//
// Checkpoints. Laying the page out from its first byte at every frame would make a frame cost the
// whole text above it. So the layout state is saved every 64 KB or so of text as it is laid out,
// and a frame starts from the last checkpoint well above it (far enough that nothing before it
// could have been drawn or have reached the view, so the frame is the one a layout from the first
// byte draws). A checkpoint holds a hash of the text between it and the one before it; when any
// text has changed since the checkpoints were last checked, they are checked again in order up to
// the one a frame needs, and dropped from the first whose text changed: an edit drops the
// checkpoints from the edit on. A change of the view's width or of the system fonts drops them
// all. They belong to the ViewBase and are used under the document's lock, like the rest of it.

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <strings.h>

#include "kit/interface/Font.h"
#include "kit/interface/View.h"
#include "render/Layout.h"
#include "render/ViewBase.h"
#include "store/NTree.h"
#include "store/NTreeSpans.h"
#include "store/zr_list.h"

namespace {

using layout::kMargin;
// A token is at most this many bytes; a longer tag is read in pieces.
constexpr int32 kTokenMax = 200;
// The text is read from the tree in windows of this many bytes, so a token costs no descent of
// its own; a window is refilled when the next token might run past it.
constexpr int32 kWindow = 8192;

const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kBlue = {0, 0, 255, 255};
const rgb_color kWhite = {255, 255, 255, 255};

// The layout state of one call.
struct Flow {
    int32 pos = 1;                // next byte position to read
    int32 end = 0;                // position of the trailing line feed
    float x = kMargin;            // pen, document coordinates
    float y = 0;                  // top of the current line
    float size = 15;              // point size of the next word
    float lineHeight = 20;        // 1.3 * size of the last font built
    float spaceWidth = 0;         // width of " " in the last font built
    bool bold = false;
    bool italic = false;
    bool link = false;
    bool inTag = false;
    float fontSize = -1;          // the last font built
    bool fontBold = false;
    bool fontItalic = false;
    float underlineStart = 0;     // where the current run of link underline began
    float underlineLine = -1;     // and the line top it runs on
    CList *sizes = nullptr;       // sizes saved by opening headings

    void Break()
    {
        x = kMargin;
        y += lineHeight;
    }
};

// Checkpoints are made this far apart in the text, never this close to its end (the last tokens
// depend on where the text ends), and not while the heading sizes saved are more than this many.
constexpr int32 kCheckpointSpacing = 64 * 1024;
constexpr int32 kCheckpointTail = 256;
constexpr int32 kCheckpointSizes = 64;
// A frame starts from a checkpoint only when the checkpoint's line top is this far above both the
// rectangle and the view's top edge: a word is drawn when its baseline plus line height (at most
// 21 + 27.3 points) reaches the rectangle, and a rule is stroked wherever it is.
constexpr float kCheckpointClear = 64;

// A hash of bytes read in runs, the same however the runs split them.
class RunHash {
public:
    void Add(const char *bytes, int32 n)
    {
        for (int32 i = 0; i < n; i++) {
            fWord |= (uint64)(uint8)bytes[i] << (8 * fHeld);
            if (++fHeld == 8) {
                Mix();
                // Whole words while there are.
                for (i++; i + 8 <= n; i += 8) {
                    memcpy(&fWord, bytes + i, 8);
                    Mix();
                }
                i--;
            }
        }
    }
    uint64 Value()
    {
        if (fHeld > 0) {
            fWord ^= (uint64)fHeld << 60;
            Mix();
        }
        return fHash;
    }

private:
    void Mix()
    {
        fHash = (fHash ^ fWord) * 0x9E3779B97F4A7C15ull;
        fHash ^= fHash >> 29;
        fWord = 0;
        fHeld = 0;
    }
    uint64 fHash = 0xCBF29CE484222325ull;
    uint64 fWord = 0;
    int32 fHeld = 0;
};

uint64 HashOf(nnode *tree, int32 from, int32 to)
{
    RunHash hash;
    SpanWalk runs(tree, from, to, false);
    const char *bytes;
    int32 length, start;
    while (runs.Next(&bytes, &length, &start))
        hash.Add(bytes, length);
    return hash.Value();
}

// A window of the text: bytes from..from+count-1.
struct Window {
    int32 from = 0;
    int32 count = 0;
    char bytes[kWindow];

    // The bytes at pos..pos+n-1, read from the tree when the window does not hold them all.
    const char *At(nnode *tree, int32 pos, int32 n)
    {
        if (pos < from || pos + n > from + count) {
            from = pos;
            count = tree->Fetch(bytes, kWindow, pos);
            if (count < 0)
                count = 0;
        }
        return bytes + (pos - from);
    }
};

// Reads the next token at flow.pos into token (NUL-terminated, with zero bytes after it so that the
// tag tests may look a few bytes ahead); answers its length, 0 when only skipped bytes were read.
int32 ReadToken(nnode *tree, Window &window, Flow &flow, char *token)
{
    int32 avail = flow.end - flow.pos;
    if (avail > kTokenMax)
        avail = kTokenMax;
    const char *buffer = window.At(tree, flow.pos, avail);
    if (avail > window.from + window.count - flow.pos)
        avail = window.from + window.count - flow.pos;  // a tree that answered fewer bytes
    int32 length = 0;
    int32 i = 0;
    while (i < avail) {
        // Signed, so every byte from 0x80 up counts as a space.
        const int8 c = (int8)buffer[i];
        if (c == '<') {
            if (length > 0)
                break;  // the next token starts with it
            flow.inTag = true;
            token[length++] = (char)c;
            i++;
            continue;
        }
        const bool part = flow.inTag ? c > 31 : c > 32;
        if (!part) {
            if (length > 0)
                break;  // the byte that ended the word stays for the next token
            i++;
            continue;
        }
        token[length++] = (char)c;
        i++;
        if (c == '>')
            break;
    }
    // Nothing read at all (the tree answered no bytes): step over the position so the layout ends.
    flow.pos += i > 0 ? i : 1;
    memset(token + length, 0, 8);
    return length;
}

// Builds the font the flow asks for and gives it to the view.
void BuildFont(BView *target, Flow &flow)
{
    BFont font(flow.bold ? be_bold_font : be_plain_font);
    if (flow.italic) {
        font_family family;
        font_style style;
        font.GetFamilyAndStyle(&family, &style);
        font.SetFamilyAndStyle(family, "Italic");
    }
    font.SetSize(flow.size);
    target->SetFont(&font, B_FONT_ALL);
}

// The layout state after the token that ends at flow.pos, with the heading sizes saved then.
struct Checkpoint {
    Flow flow;  // its sizes list is not kept here
    std::vector<int32> sizes;
    uint64 hash;  // of the text after the checkpoint before (or from position 1) through flow.pos
};

}  // namespace

struct HtmlCheckpoints {
    std::vector<Checkpoint> marks;
    // marks[0 .. checked) match the text as it stood when the edit count was edits.
    size_t checked = 0;
    uint64 edits = 0;
    nnode *root = nullptr;
    int32 len = -1;
    // What the layout was made for.
    float width = -1;
    bool haveFonts = false;
    BFont plain, bold;
};

ViewBase::~ViewBase()
{
    delete htmlMarks;
}

void ViewBase::DrawHTML(BRect rect, float ox, float oy)
{
    target->SetDrawingMode(B_OP_COPY);
    target->SetHighColor(kBlack);
    target->SetLowColor(kWhite);
    target->FillRect(rect, B_SOLID_LOW);

    if (!htmlMarks)
        htmlMarks = new HtmlCheckpoints();
    HtmlCheckpoints &cp = *htmlMarks;
    if (cp.width != viewWidth || !cp.haveFonts || !(cp.plain == *be_plain_font) ||
        !(cp.bold == *be_bold_font)) {
        cp.marks.clear();
        cp.checked = 0;
        cp.width = viewWidth;
        cp.plain = *be_plain_font;
        cp.bold = *be_bold_font;
        cp.haveFonts = true;
    }
    if (cp.edits != TreeEdits() || cp.root != tree || cp.len != tree->len) {
        cp.checked = 0;
        cp.edits = TreeEdits();
        cp.root = tree;
        cp.len = tree->len;
    }

    // The last checkpoint clear of the rectangle and the view, its text checked on the way.
    const float clear = oy + (rect.top < 0 ? rect.top : 0) - kCheckpointClear;
    size_t use = 0;  // 1 + the index of the checkpoint to start from; 0 for the first byte
    for (size_t k = 0; k < cp.marks.size() && cp.marks[k].flow.y < clear; k++) {
        if (k >= cp.checked) {
            const Checkpoint &mark = cp.marks[k];
            const int32 from = k == 0 ? 1 : cp.marks[k - 1].flow.pos + 1;
            if (mark.flow.pos >= tree->len - 1 - kCheckpointTail ||
                HashOf(tree, from, mark.flow.pos + 1) != mark.hash)
                break;
            cp.checked = k + 1;
        }
        use = k + 1;
    }
    // Checkpoints after one that no longer matches, or not checked, are laid out again.
    if (cp.marks.size() > cp.checked)
        cp.marks.resize(cp.checked);

    Flow flow;
    if (use > 0) {
        const Checkpoint &mark = cp.marks[use - 1];
        flow = mark.flow;
        if (flow.fontSize >= 0) {
            Flow built = flow;
            built.size = flow.fontSize;
            built.bold = flow.fontBold;
            built.italic = flow.fontItalic;
            BuildFont(target, built);
        }
        if (flow.link)
            target->SetHighColor(kBlue);
    }
    flow.end = tree->len - 1;
    flow.sizes = new CList(16);
    if (use > 0)
        for (int32 size : cp.marks[use - 1].sizes)
            flow.sizes->Add(size, flow.sizes->count);
    char token[kTokenMax + 16];
    auto window = std::make_unique<Window>();

    while (flow.pos < flow.end && flow.y - oy <= rect.bottom) {
        const int32 length = ReadToken(tree, *window, flow, token);
        if (length == 0)
            continue;
        if (flow.inTag) {
            char *t = token;
            const bool closing = t[1] == '/';
            char *n = closing ? t + 1 : t;
            if (n[1] >= 'a' && n[1] <= 'z')
                n[1] = (char)(n[1] - 'a' + 'A');
            if (strcasecmp(t, "<BR>") == 0) {
                // A fixed step, not the line height.
                flow.x = kMargin;
                flow.y += 20;
            }
            if (n[1] == 'A') {
                flow.link = !closing;
                target->SetHighColor(closing ? kBlack : kBlue);
            }
            if (n[1] == 'B' && n[2] == '>')
                flow.bold = !closing;
            if (n[1] == 'I' && n[2] == '>')
                flow.italic = !closing;
            if (n[1] == 'H' && n[3] == '>') {
                if (!closing) {
                    float size = 15;
                    if (t[2] >= '1' && t[2] <= '5')
                        size = (float)(21 - (t[2] - '1'));
                    if (size != 15) {
                        flow.sizes->Add((int32)flow.size, flow.sizes->count);
                        flow.size = size;
                        flow.Break();
                    }
                } else {
                    int32 top = flow.sizes->Item(flow.sizes->count - 1);
                    if (flow.sizes->count > 0)
                        flow.sizes->RemIndex(flow.sizes->count - 1);
                    if (top > 6) {
                        flow.size = (float)top;
                        flow.Break();
                    }
                }
            }
            if (strcasecmp(t, "<HR>") == 0) {
                flow.y += flow.lineHeight;
                flow.x = kMargin;
                target->StrokeLine(BPoint(kMargin - ox, flow.y - oy),
                                   BPoint(viewWidth - kMargin - ox, flow.y - oy), B_SOLID_HIGH);
                flow.y += 4;
            }
            if (strcasecmp(t, "<TR>") == 0 || (n[1] == 'P' && n[2] == '>') ||
                (n[1] == 'L' && n[2] == 'I' && n[3] == '>'))
                flow.Break();
        } else {
            if (flow.size != flow.fontSize || flow.bold != flow.fontBold ||
                flow.italic != flow.fontItalic) {
                BuildFont(target, flow);
                flow.lineHeight = 1.3f * flow.size;
                flow.spaceWidth = target->StringWidth(" ");
                flow.fontSize = flow.size;
                flow.fontBold = flow.bold;
                flow.fontItalic = flow.italic;
            }
            const float w = target->StringWidth(token, length);
            if (flow.x + w > viewWidth - kMargin)
                flow.Break();  // a word wider than the view still gets a line of its own
            const float baseline = flow.y - oy + flow.size;
            if (baseline + flow.lineHeight >= rect.top) {
                target->DrawString(token, length, BPoint(flow.x - ox, baseline));
                if (flow.link) {
                    // One continuous underline along a run of link words on one line, spaces
                    // included.
                    if (flow.y != flow.underlineLine)
                        flow.underlineStart = flow.x;
                    target->StrokeLine(BPoint(flow.underlineStart - ox, baseline + 1),
                                       BPoint(flow.x + w - ox, baseline + 1), B_SOLID_HIGH);
                    flow.underlineStart = flow.x + w;
                    flow.underlineLine = flow.y;
                }
            }
            if (!flow.link)
                flow.underlineLine = -1;
            flow.x += w + flow.spaceWidth;
            if (token[length - 1] == '.')
                flow.x += flow.spaceWidth;  // two spaces after a sentence
        }
        if (token[length - 1] == '>')
            flow.inTag = false;

        const int32 last = cp.marks.empty() ? 0 : cp.marks.back().flow.pos;
        if (flow.pos >= last + kCheckpointSpacing && flow.pos < flow.end - kCheckpointTail &&
            flow.sizes->count <= kCheckpointSizes) {
            Checkpoint mark;
            mark.flow = flow;
            mark.flow.sizes = nullptr;
            for (int32 i = 0; i < flow.sizes->count; i++)
                mark.sizes.push_back(flow.sizes->Item(i));
            // What a layout from the first byte has at this point, whatever this frame drew.
            mark.flow.underlineStart = 0;
            mark.flow.underlineLine = -1;
            mark.hash = HashOf(tree, last + 1, flow.pos + 1);
            cp.marks.push_back(std::move(mark));
            cp.checked = cp.marks.size();
        }
    }
    delete flow.sizes;
}
