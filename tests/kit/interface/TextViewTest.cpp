// BTextView: editing as a table (keys in, text and selection out), UTF-8 steps, mouse selection,
// horizontal scrolling, the byte limit, the clipboard, and what Draw paints. Keys and clicks are
// handed to the field by a looper, as a window does, so that the field reads the modifiers,
// "raw_char" and "clicks" of the message being handled.

#include <gtest/gtest.h>

#include <future>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/app/AppDefs.h"
#include "kit/app/Clipboard.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/TextView.h"

namespace {

// Edits a BTextView through posted messages and compares the result with short strings that mark
// the caret or selection inside the text. The Field fixture turns such strings and key words into
// calls and messages; FieldLooper handles the messages on its own thread and passes them to the
// field's hooks. Type and Mouse post and then wait for the looper to catch up, so their effects
// are complete when they return. Direct calls to the fixture's field mostly take the looper's
// lock, which must be released before Type or Mouse, or the looper could not run. The last test
// needs no looper: it draws a field into a bitmap and reads pixels.
const uint32 kSync = 'sync';

// Hands key and mouse messages to one field, and answers a sync message once all before it ran.
class FieldLooper : public BLooper {
public:
    // The field must be one of the looper's handlers before messages can be posted to it. It is
    // only borrowed, so the destructor detaches it and the fixture deletes it.
    explicit FieldLooper(BTextView *field) : BLooper("field"), fField(field) { AddHandler(field); }
    ~FieldLooper() override { RemoveHandler(fField); }

    void DispatchMessage(BMessage *message, BHandler *handler) override
    {
        // Key and sync messages carry no position; the point matters only to the mouse cases.
        BPoint where;
        message->FindFloat("x", &where.x);
        message->FindFloat("y", &where.y);
        switch (message->what) {
        case B_KEY_DOWN: {
            const char *bytes = "";
            message->FindString("bytes", &bytes);
            // The length is in bytes: one € arrives as a single call with 3.
            fField->KeyDown(bytes, (int32)strlen(bytes));
            break;
        }
        case B_MOUSE_DOWN: fField->MouseDown(where); break;
        case B_MOUSE_MOVED: fField->MouseMoved(where, B_INSIDE_VIEW, nullptr); break;
        case B_MOUSE_UP: fField->MouseUp(where); break;
        case kSync: {
            // The message carries only the address of the promise, which lives in Sync's own frame
            // on the waiting thread.
            std::promise<void> *done = nullptr;
            message->FindPointer("done", (void **)&done);
            done->set_value();
            break;
        }
        // Editing commands such as B_PASTE and B_SELECT_ALL take the normal route from here to the
        // handler they were posted to.
        default: BLooper::DispatchMessage(message, handler);
        }
    }

    // Waits until every message posted so far has been handled.
    void Sync()
    {
        // Messages are handled in the order they were posted, so the answer to this one proves
        // that the earlier ones are done. Calling it on the looper's own thread, or with the
        // looper locked, would block the very answer it waits for.
        std::promise<void> done;
        std::future<void> ready = done.get_future();
        BMessage sync(kSync);
        sync.AddPointer("done", &done);
        PostMessage(&sync);
        // The limit turns a stuck looper into a test failure instead of an endless wait.
        ASSERT_EQ(ready.wait_for(std::chrono::seconds(60)), std::future_status::ready)
            << "the field's looper did not answer";
    }

private:
    BTextView *fField;
};

struct Key {
    // One whole UTF-8 character, or a single control byte for a named key or a Control letter.
    std::string bytes;
    // The same byte for a named key, the plain letter for a Control letter, and otherwise the
    // first byte of the character.
    int32 raw;
    uint32 modifiers;
};

// Keys as words: plain text, or <L> <R> <H> <E> <BS> <DEL> <TAB> <RET> <ESC> <UP> <DN>, each with
// optional prefixes S- (Shift), C- (Control), A- (Command, which is Alt).
std::vector<Key> ParseKeys(const std::string &words)
{
    std::vector<Key> keys;
    // Words are split at white space, so "a b c" types abc and a space cannot be typed this way.
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        uint32 mods = 0;
        // Strips prefixes until none is left, so they combine in any order: "C-S-<L>" carries both
        // modifiers. The size test keeps a bare "S-" as plain text.
        for (;;) {
            if (word.rfind("S-", 0) == 0 && word.size() > 2) mods |= B_SHIFT_KEY;
            else if (word.rfind("C-", 0) == 0 && word.size() > 2) mods |= B_CONTROL_KEY;
            else if (word.rfind("A-", 0) == 0 && word.size() > 2) mods |= B_COMMAND_KEY;
            else break;
            word = word.substr(2);
        }
        struct Named { const char *name; char byte; } named[] = {
            {"<L>", B_LEFT_ARROW}, {"<R>", B_RIGHT_ARROW}, {"<H>", B_HOME}, {"<E>", B_END},
            {"<BS>", B_BACKSPACE}, {"<DEL>", B_DELETE}, {"<TAB>", B_TAB}, {"<RET>", B_ENTER},
            {"<ESC>", B_ESCAPE}, {"<UP>", B_UP_ARROW}, {"<DN>", B_DOWN_ARROW}};
        bool found = false;
        for (const Named &n : named) {
            if (word == n.name) {
                keys.push_back({std::string(1, n.byte), n.byte, mods});
                found = true;
            }
        }
        if (found)
            continue;
        // Control turns a letter into its control code, 1 for a and 22 for v, while raw keeps the
        // letter. That lets the field tell Control-A from another key that sends the same byte.
        if ((mods & B_CONTROL_KEY) && word.size() == 1 && word[0] >= 'a' && word[0] <= 'z') {
            keys.push_back({std::string(1, (char)(word[0] - 'a' + 1)), word[0], mods});
            continue;
        }
        for (size_t i = 0; i < word.size();) {
            size_t n = 1;
            unsigned char c = word[i];
            // The lead byte gives the sequence length: € starts with 0xE2, so three bytes become
            // one key. Each character of a longer word is a key of its own with the same
            // modifiers.
            if (c >= 0xF0) n = 4; else if (c >= 0xE0) n = 3; else if (c >= 0xC0) n = 2;
            keys.push_back({word.substr(i, n), (int32)c, mods});
            i += n;
        }
    }
    return keys;
}

// "ab|cd" is a caret after b; "a[bc]d" a selection of bc; "a]bc[d" the same selection made
// backwards (the caret at its start).
struct State {
    std::string text;
    // Byte offsets into text, not character counts, with start no greater than end.
    int32 start, end;
    bool backwards;
};

State ParseState(const std::string &s)
{
    State st{"", 0, 0, false};
    // -1 means that the mark was not seen. A text without marks leaves the caret at 0, and a caret
    // mark wins over brackets.
    int32 open = -1, close = -1, caret = -1;
    // Marks are not copied, so each offset is the length of the text gathered so far: "a[bc]d"
    // gives abcd with 1 and 3, and "é|" gives 2.
    for (char c : s) {
        if (c == '|') caret = (int32)st.text.size();
        else if (c == '[') open = (int32)st.text.size();
        else if (c == ']') close = (int32)st.text.size();
        else st.text += c;
    }
    if (caret >= 0) {
        st.start = st.end = caret;
    } else if (open >= 0 && close >= 0) {
        // In "a]bc[d" the opening bracket is at 3 and the closing one at 1; ordering them gives
        // the same range, 1 to 3, as "a[bc]d".
        st.start = std::min(open, close);
        st.end = std::max(open, close);
        st.backwards = close < open;
    }
    return st;
}

// Writes the field in the notation ParseState reads. The direction of a selection is not shown:
// one made with Shift-Left also appears as "a[bc]".
std::string Show(const BTextView &field)
{
    int32 start, end;
    field.GetSelection(&start, &end);
    std::string text = field.Text();
    if (start == end)
        return text.substr(0, start) + "|" + text.substr(start);
    return text.substr(0, start) + "[" + text.substr(start, end - start) + "]" + text.substr(end);
}

struct EditCase {
    const char *name;
    const char *before;
    const char *keys;
    const char *after;
};

void PrintTo(const EditCase &c, std::ostream *out)
{
    *out << c.name;
}

// Owns the field and the looper that feeds it, fresh for each test.
class Field : public testing::Test {
protected:
    void SetUp() override
    {
        field = new BTextView(BRect(0, 0, 199, 19), "field", BRect(2, 3, 197, 17), B_FOLLOW_NONE,
                              B_WILL_DRAW | B_NAVIGABLE);
        looper = new FieldLooper(field);
        // Starts the looper's thread; from here on it may touch the field at the same time as the
        // test.
        looper->Run();
    }
    void TearDown() override
    {
        looper->Lock();
        // Quit needs the lock, ends the looper and deletes it, and its destructor still uses the
        // field to detach it. The field must therefore be deleted last.
        looper->Quit();
        delete field;
    }
    void Start(const char *state)
    {
        State st = ParseState(state);
        // These calls run on the test's thread, so the lock keeps the looper's thread away from
        // the field meanwhile.
        looper->Lock();
        field->SetText(st.text.c_str());
        if (st.backwards)
            field->Select(st.end, st.end), field->Select(st.end, st.end);
        field->Select(st.start, st.end);
        looper->Unlock();
        backwards = st.backwards;
    }
    void Type(const char *keys)
    {
        // Each key is a message of its own, as from a keyboard, so modifiers can differ from key
        // to key. One wait after the last covers them all.
        for (const Key &k : ParseKeys(keys)) {
            BMessage key(B_KEY_DOWN);
            key.AddString("bytes", k.bytes.c_str());
            key.AddInt32("raw_char", k.raw);
            key.AddInt32("modifiers", (int32)k.modifiers);
            looper->PostMessage(&key, field);
        }
        looper->Sync();
    }
    void Mouse(uint32 what, BPoint where, int32 clicks = 1, uint32 modifiers = 0)
    {
        BMessage m(what);
        m.AddFloat("x", where.x);
        m.AddFloat("y", where.y);
        m.AddInt32("clicks", clicks);
        m.AddInt32("modifiers", (int32)modifiers);
        // The state after the event: no button is down any more once it is a release.
        m.AddInt32("buttons", what == B_MOUSE_UP ? 0 : 1);
        looper->PostMessage(&m, field);
        looper->Sync();
    }
    std::string Now()
    {
        looper->Lock();
        std::string s = Show(*field);
        looper->Unlock();
        return s;
    }

    BTextView *field = nullptr;
    FieldLooper *looper = nullptr;
    bool backwards = false;
};

// Field already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FieldEditing : public Field, public testing::WithParamInterface<EditCase> {};

TEST_P(FieldEditing, KeysInTextAndSelectionOut)
{
    const EditCase &c = GetParam();
    Start(c.before);
    Type(c.keys);
    EXPECT_EQ(Now(), c.after) << "keys: " << c.keys;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldEditing,
    testing::Values(
        EditCase{"typing appends at the caret", "|", "a b c", "abc|"},
        EditCase{"typing in the middle", "ab|ef", "c d", "abcd|ef"},
        EditCase{"backspace removes before the caret", "abc|", "<BS>", "ab|"},
        EditCase{"backspace at the start does nothing", "|abc", "<BS>", "|abc"},
        EditCase{"delete removes after the caret", "|abc", "<DEL>", "|bc"},
        EditCase{"delete at the end does nothing", "abc|", "<DEL>", "abc|"},
        EditCase{"left stops at the start", "ab|c", "<L> <L> <L>", "|abc"},
        EditCase{"right steps over a two-byte character", "h|éllo", "<R>", "hé|llo"},
        EditCase{"left steps over a four-byte character", "a😀|b", "<L>", "a|😀b"},
        EditCase{"backspace removes a three-byte character whole", "x€|", "<BS>", "x|"},
        EditCase{"delete removes a two-byte character whole", "|ñu", "<DEL>", "|u"},
        EditCase{"typing UTF-8 text", "|", "ü € 😀", "ü€😀|"},
        EditCase{"shift-left selects backwards", "abc|", "S-<L> S-<L>", "a[bc]"},
        EditCase{"shift-right past the anchor turns round", "ab|cd", "S-<L> S-<R> S-<R>",
                 "ab[c]d"},
        EditCase{"shift-end and shift-home", "ab|cd", "S-<E>", "ab[cd]"},
        EditCase{"shift-home", "ab|cd", "S-<H>", "[ab]cd"},
        EditCase{"typing replaces the selection", "[abc]", "x", "x|"},
        EditCase{"backspace removes the selection", "a[bc]d", "<BS>", "a|d"},
        EditCase{"delete removes the selection", "a[bc]d", "<DEL>", "a|d"},
        EditCase{"left collapses a selection to its start", "a[bc]d", "<L>", "a|bcd"},
        EditCase{"right collapses a selection to its end", "a[bc]d", "<R>", "abc|d"},
        EditCase{"home and end", "ab|cd", "<H> x <E> y", "xabcdy|"},
        EditCase{"up and down go to the ends", "ab|cd", "<UP> x <DN> y", "xabcdy|"},
        EditCase{"control-left steps a word back", "one two| three", "C-<L>", "one |two three"},
        EditCase{"control-right steps a word on", "one| two three", "C-<R>", "one two| three"},
        EditCase{"control-backspace removes a word", "one two three|", "C-<BS>", "one two |"},
        EditCase{"control-delete removes a word", "|one two", "C-<DEL>", "| two"},
        EditCase{"words of non-ASCII letters", "grüße welt|", "C-<L> C-<L>", "|grüße welt"},
        EditCase{"control-a selects all (not home)", "ab|c", "C-a", "[abc]"},
        EditCase{"tab, enter and escape are not text", "ab|cd", "<TAB> <RET> <ESC>", "ab|cd"},
        EditCase{"command keys are left to the window", "ab|", "A-x A-v", "ab|"},
        EditCase{"shift types capitals as given", "|", "S-A S-B", "AB|"}));

TEST_F(Field, OffsetsAreKeptOnCharacterBoundaries)
{
    Start("|");
    looper->Lock();
    field->SetText("aé€😀");  // bytes: a, 2, 3 and 4
    // é takes bytes 1 and 2, and € bytes 3 to 5. Both ends move back to the start of their
    // character: 2 becomes 1 and 5 becomes 3.
    field->Select(2, 5);      // inside é and inside €
    int32 s, e;
    field->GetSelection(&s, &e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
    // Both offsets fall back to 6, where the emoji starts, which leaves an empty range.
    field->Delete(7, 8);      // inside 😀: nothing whole between
    EXPECT_STREQ(field->Text(), "aé€😀");
    field->Insert(2, "x", 1); // inside é: before it
    EXPECT_STREQ(field->Text(), "axé€😀");
    // A stray continuation byte and a cut-off sequence are one character each.
    field->SetText("a\x80\x80" "b\xE2\x82");
    field->Select(0, 0);
    looper->Unlock();
    Type("<R> <R> <R> <R> <R>");
    looper->Lock();
    field->GetSelection(&s, &e);
    // The text has 6 bytes, and five steps reach offset 5, so each step passed a single byte: a,
    // the two 80 bytes, b and E2. The caret now stands before the last byte, 82.
    EXPECT_EQ(s, 5);
    looper->Unlock();
    Type("<BS>");
    // Backspace took out only the E2 byte, 6 - 1 = 5.
    EXPECT_EQ(field->TextLength(), 5);
}

TEST_F(Field, TheByteLimitNeverCutsACharacter)
{
    Start("|");
    looper->Lock();
    field->SetMaxBytes(4);
    looper->Unlock();
    // After a and b, the 3 bytes of € would make 5, over the limit of 4, so it is refused whole.
    // The d still fits and makes 3.
    Type("a b € d");  // a and b fit; € (3 bytes) does not; d does
    EXPECT_EQ(Now(), "abd|");
    Type("ü");        // two bytes: no room
    EXPECT_EQ(Now(), "abd|");
    // Without the d there are 2 bytes, and the ü fills the limit exactly.
    Type("<BS> ü");
    EXPECT_EQ(Now(), "abü|");
    looper->Lock();
    // SetText is held to the limit as well: five bytes go in and the first four stay.
    field->SetText("xyzwv");
    looper->Unlock();
    EXPECT_STREQ(field->Text(), "xyzw");
}

TEST_F(Field, MouseClickDragAndDoubleClick)
{
    Start("|");
    looper->Lock();
    field->SetText("alpha beta gamma");
    // Asking the field for its own positions keeps the test independent of the font's widths.
    BPoint inBeta = field->PointAt(7);  // between b and e
    BPoint afterA = field->PointAt(1);
    BPoint inGamma = field->PointAt(13);  // between ga and mma
    looper->Unlock();
    // All presses land at half the height of the 20 pixel field.
    inBeta.y = afterA.y = inGamma.y = 10;

    Mouse(B_MOUSE_DOWN, afterA);
    Mouse(B_MOUSE_UP, afterA);
    EXPECT_EQ(Now(), "a|lpha beta gamma");
    EXPECT_TRUE(field->IsFocus());

    Mouse(B_MOUSE_DOWN, afterA);
    // The press set the anchor at offset 1; the move extends the selection to 7 and leaves the
    // anchor alone.
    Mouse(B_MOUSE_MOVED, inBeta);
    Mouse(B_MOUSE_UP, inBeta);
    EXPECT_EQ(Now(), "a[lpha b]eta gamma");

    // Shift-click extends from the anchor.
    Mouse(B_MOUSE_DOWN, inGamma, 1, B_SHIFT_KEY);
    Mouse(B_MOUSE_UP, inGamma);
    EXPECT_EQ(Now(), "a[lpha beta ga]mma");

    // A click count of 2 takes the word around the point, bytes 6 to 10, whatever was selected
    // before.
    Mouse(B_MOUSE_DOWN, inBeta, 2);
    Mouse(B_MOUSE_UP, inBeta);
    EXPECT_EQ(Now(), "alpha [beta] gamma");

    // A double click held and dragged selects whole words.
    Mouse(B_MOUSE_DOWN, inBeta, 2);
    // The pointer stops inside gamma, yet the selection runs to the end of that word, from 6 to
    // 16.
    Mouse(B_MOUSE_MOVED, inGamma);
    Mouse(B_MOUSE_UP, inGamma);
    EXPECT_EQ(Now(), "alpha [beta gamma]");

    Mouse(B_MOUSE_DOWN, inBeta, 3);
    Mouse(B_MOUSE_UP, inBeta);
    EXPECT_EQ(Now(), "[alpha beta gamma]");
}

TEST_F(Field, LongTextScrollsToKeepTheCaretInSight)
{
    Start("|");
    std::string longText(200, 'm');
    looper->Lock();
    // 200 wide letters are far more than the text rectangle, about 195 pixels across, can show;
    // setting them does not scroll by itself.
    field->SetText(longText.c_str());
    EXPECT_FLOAT_EQ(field->ScrollOffset(), 0);
    looper->Unlock();
    Type("<E>");
    looper->Lock();
    BRect text = field->TextRect();
    EXPECT_GT(field->ScrollOffset(), 0);
    // PointAt gives the position after scrolling, so a caret in sight must lie within the text
    // rectangle.
    float caretX = field->PointAt(field->TextLength()).x;
    EXPECT_GE(caretX, text.left);
    EXPECT_LE(caretX, text.right);
    // The hit test takes the scroll into account: the right edge is near the end.
    EXPECT_GT(field->OffsetAt(BPoint(text.right, 10)), 190);
    looper->Unlock();
    Type("<H>");
    EXPECT_FLOAT_EQ(field->ScrollOffset(), 0);
}

TEST_F(Field, ClipboardRoundTrip)
{
    Start("hello [world]");
    looper->Lock();
    field->Cut(be_clipboard);
    looper->Unlock();
    EXPECT_EQ(Now(), "hello |");

    // This field belongs to no looper and is used by this thread alone, so it needs no lock.
    BTextView other(BRect(0, 0, 99, 19), "other", BRect(0, 0, 99, 19), B_FOLLOW_NONE, 0);
    other.SetText("<>");
    other.Select(1, 1);
    other.Paste(be_clipboard);
    EXPECT_EQ(Show(other), "<world|>");

    // The window's editing commands reach the field as messages; Control keys as keys.
    other.SelectAll();
    // Replaces the clipboard's "world" with "<world>", which the Control-V below then inserts
    // after "hello ".
    BMessage copy(B_COPY);
    other.MessageReceived(&copy);
    Type("C-v");
    EXPECT_EQ(Now(), "hello <world>|");
    // The caret is at the end, so Shift-Home selects the whole line and Control-X moves it to the
    // clipboard for the paste that follows.
    Type("S-<H> C-x");
    EXPECT_EQ(Now(), "|");
    BMessage paste(B_PASTE), all(B_SELECT_ALL);
    looper->PostMessage(&paste, field);
    looper->PostMessage(&all, field);
    looper->Sync();
    EXPECT_EQ(Now(), "[hello <world>]");

    // What lies on the clipboard is plain text.
    ASSERT_TRUE(be_clipboard->Lock());
    const void *data = nullptr;
    ssize_t size = 0;
    ASSERT_EQ(be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
    // The length comes from size, not from a terminating zero. The bytes belong to the clipboard's
    // message, so they are compared before the unlock.
    EXPECT_EQ(std::string((const char *)data, size), "hello <world>");
    be_clipboard->Unlock();
}

TEST(FieldDrawing, SelectionTextAndCaret)
{
    BBitmap bitmap(BRect(0, 0, 99, 19), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    BTextView *field = new BTextView(BRect(0, 0, 99, 19), "f", BRect(2, 2, 97, 17), B_FOLLOW_NONE,
                                     B_WILL_DRAW);
    // The bitmap owns the field from here on, so the test does not delete it.
    bitmap.AddChild(field);
    bitmap.Lock();
    field->SetViewColor(255, 255, 255);
    field->SetText("mmmm mmmm");
    field->MakeFocus(true);
    // Selects the second word; the first and the gap after it stay plain for comparison.
    field->Select(5, 9);
    BRegion all(bitmap.Bounds());
    field->DrawTree(all);
    float selLeft = field->PointAt(5).x, selRight = field->PointAt(9).x;
    // Above the glyphs inside the selection: the selection colour; outside it: the background.
    rgb_color inSel = bitmap.PixelAt((int32)(selLeft + selRight) / 2, 3);
    // Three pixels left of the selection lies the gap between the words, where no glyph is drawn.
    rgb_color outSel = bitmap.PixelAt((int32)selLeft - 3, 3);
    EXPECT_NE(inSel, outSel);
    EXPECT_EQ(outSel, make_color(255, 255, 255));
    // Glyphs are darker than the background.
    bool ink = false;
    // Searches the first word's area for one dark pixel, since the exact glyph shapes depend on
    // the font.
    for (int32 x = 2; x < (int32)selLeft; x++)
        for (int32 y = 2; y < 17; y++)
            ink |= bitmap.PixelAt(x, y).red < 128;
    EXPECT_TRUE(ink);
    // The caret: a one-pixel column in the text colour where the caret stands.
    field->Select(2, 2);
    field->DrawTree(all);
    int32 caretX = (int32)field->PointAt(2).x;
    EXPECT_EQ(bitmap.PixelAt(caretX, 3), make_color(0, 0, 0));
    // The same column must turn white again: without focus the redraw paints no caret and covers
    // the old one.
    field->MakeFocus(false);
    field->DrawTree(all);
    EXPECT_EQ(bitmap.PixelAt(caretX, 3), make_color(255, 255, 255));
    bitmap.Unlock();
}

}  // namespace
