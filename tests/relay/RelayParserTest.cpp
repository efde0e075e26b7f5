// The relay's parser, seen from outside: bytes typed into the relay's terminal, and the
// messages that reach an editor listening under its signature. Each case ends with "#", whose
// message marks that the relay has handled everything typed before it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/Messages.h"
#include "support/RelayFixture.h"

namespace {

// One message expected at the editor. bytes is a borrowed pointer, so whatever it points to must
// live until Expected() has been called.
struct Sent {
    int32 rawChar;
    int32 key;
    const char *bytes;
    int32 window;
};

// Sets the message code and the four values a case names. The field count and typesRight are not
// set here; the key table test checks those two on the received message itself.
RelayedKey Expected(const Sent &sent)
{
    RelayedKey key;
    key.what = MSG_RELAY_KEY;
    key.rawChar = sent.rawChar;
    key.key = sent.key;
    key.bytes = sent.bytes;
    key.window = sent.window;
    return key;
}

class RelayParserTest : public RelayFixture {
protected:
    // Types the bytes and a closing "#" into a new relay; answers what the editor received.
    std::vector<RelayedKey> Relay(const std::string &typed)
    {
        editor.Clear();
        auto relay = StartRelay();
        relay->Type(typed + "#");
        // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one. A missing "#" is therefore reported, and the relay is still
        // told to quit.
        EXPECT_TRUE(editor.WaitForRawChar('#')) << "the closing key never came";
        relay->Type("\033q");
        // The relay has exited before the keys are read, so it can add nothing to the list
        // afterwards.
        EXPECT_EQ(relay->WaitForExit(), 0);
        return editor.Keys();
    }

    // Listens for the whole test while relays come and go, which is why the tests check
    // Listening() once, before the first relay starts.
    EditorStandIn editor;
};

TEST_F(RelayParserTest, BytesBecomeTheMessagesOfTheKeyTable)
{
    ASSERT_TRUE(editor.Listening());
    struct Case {
        const char *name;
        // A std::string rather than a char pointer, because the byte 0 case holds a NUL in the
        // middle and gives its length, 3, explicitly.
        std::string typed;
        std::vector<Sent> sent;  // the closing "#" included
    } cases[] = {
        {"a plain byte", "a", {{'a', 'a', "a", 0}, {'#', '#', "#", 0}}},
        {"CR LF is sent once, as CR", "\r\n", {{13, 13, "\r", 0}, {'#', '#', "#", 0}}},
        {"a lone LF", "\n", {{10, 10, "\n", 0}, {'#', '#', "#", 0}}},
        {"LF CR is sent once, as LF", "\n\r", {{10, 10, "\n", 0}, {'#', '#', "#", 0}}},
        {"two Enters from a CR LF terminal", "\r\n\r\n",
         {{13, 13, "\r", 0}, {13, 13, "\r", 0}, {'#', '#', "#", 0}}},
        {"two LFs are two keys", "\n\n", {{10, 10, "\n", 0}, {10, 10, "\n", 0}, {'#', '#', "#", 0}}},
        {"up arrow Esc [ A", "\033[A", {{30, 'A', "\x1e", 0}, {'#', '#', "#", 0}}},
        {"down, right, left after Esc [", "\033[B\033[C\033[D",
         {{31, 'B', "\x1f", 0}, {29, 'C', "\x1d", 0}, {28, 'D', "\x1c", 0}, {'#', '#', "#", 0}}},
        {"arrows after Esc O", "\033OA\033OD", {{30, 'A', "\x1e", 0}, {28, 'D', "\x1c", 0}, {'#', '#', "#", 0}}},
        {"page down and up", "\033[G\033[I", {{12, 'G', "\x0c", 0}, {11, 'I', "\x0b", 0}, {'#', '#', "#", 0}}},
        {"Esc [ 1 5 ~ is function key 6, the ~ dropped", "\033[15~", {{16, 6, "\x10", 0}, {'#', '#', "#", 0}}},
        {"Esc [ 1 1 ~ is F1", "\033[11~", {{16, 2, "\x10", 0}, {'#', '#', "#", 0}}},
        {"Esc O R is F3", "\033OR", {{16, 4, "\x10", 0}, {'#', '#', "#", 0}}},
        {"Esc O P and Esc O S are F1 and F4", "\033OP\033OS",
         {{16, 2, "\x10", 0}, {16, 5, "\x10", 0}, {'#', '#', "#", 0}}},
        {"another byte after Esc O is sent", "\033OZ", {{'Z', 'Z', "Z", 0}, {'#', '#', "#", 0}}},
        {"another byte after Esc [ is sent", "\033[Z", {{'Z', 'Z', "Z", 0}, {'#', '#', "#", 0}}},
        {"Esc w 3 sends nothing and picks the third window", "\033w3x",
         {{'x', 'x', "x", 2}, {'#', '#', "#", 2}}},
        {"Esc w 9 picks the ninth", "\033w9x", {{'x', 'x', "x", 8}, {'#', '#', "#", 8}}},
        {"Esc w 0 picks the first", "\033w3\033w0x", {{'x', 'x', "x", 0}, {'#', '#', "#", 0}}},
        {"Esc w and a letter pick the first", "\033w5\033wzx", {{'x', 'x', "x", 0}, {'#', '#', "#", 0}}},
        {"Esc z sends z alone", "\033z", {{'z', 'z', "z", 0}, {'#', '#', "#", 0}}},
        {"Esc Esc sends the second Esc", "\033\033", {{27, 27, "\x1b", 0}, {'#', '#', "#", 0}}},
        {"byte 0 sends nothing", std::string("a\0b", 3), {{'a', 'a', "a", 0}, {'b', 'b', "b", 0}, {'#', '#', "#", 0}}},
        {"a high byte", "\xe9", {{0xe9, 0xe9, "\xe9", 0}, {'#', '#', "#", 0}}},
        {"Esc ? and Esc a send nothing", "\033?\033a\033a", {{'#', '#', "#", 0}}},
    };
    // Relay() starts a new relay for each case, so neither a chosen window nor a half-read
    // sequence carries over. Within a case the window does stay: after Esc w 3 both "x" and the
    // closing "#" carry window 2, as the digit counts from 1 and the field from 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RelayedKey> got = Relay(c.typed);
        // Must stop the test on a mismatch, since the loop below indexes c.sent by the length of
        // got.
        ASSERT_EQ(got.size(), c.sent.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i], Expected(c.sent[i])) << "message " << i << " was " << Describe(got[i]);
            EXPECT_EQ(got[i].fields, 4) << "no other field, no \"modifiers\"";
            EXPECT_TRUE(got[i].typesRight);
        }
    }
}

// The twelve commands go through one relay in a single string, each after its own Esc w 2. That
// choice sends nothing but makes every expected window 1, which shows that commands carry the
// window as plain keys do.
TEST_F(RelayParserTest, EscCommandsSendTheRelayCodes)
{
    ASSERT_TRUE(editor.Listening());
    struct Case {
        char letter;
        int32 code;
    } cases[] = {
        {'x', RELAY_CUT},       {'c', RELAY_COPY},           {'v', RELAY_PASTE},
        {'k', RELAY_KILL},      {'g', RELAY_FIND_AGAIN},     {'h', RELAY_FIND_SELECTION},
        {'s', RELAY_SAVE},      {'-', RELAY_PREV_DOC},       {'=', RELAY_NEXT_DOC},
        {'!', RELAY_ACTIVATE},  {'m', RELAY_MAKE},           {'r', RELAY_MAKE_RUN},
    };
    std::string typed;
    std::vector<Sent> sent;
    // Owns the one-character strings that the Sent values point into; they have to stay alive
    // until the comparisons are done. Each holds the low byte of its code, the text expected in
    // the bytes field.
    std::vector<std::string> low;
    for (const Case &c : cases) {
        typed += "\033w2\033";
        typed += c.letter;
        low.push_back(std::string(1, static_cast<char>(c.code & 0xFF)));
    }
    std::vector<RelayedKey> got = Relay(typed);
    // One message for each command and one for the closing "#", 13 in all. The "#" is counted but
    // not compared.
    ASSERT_EQ(got.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].letter);
        // For a command the raw char is the relay code, while the key is the letter that was
        // typed.
        Sent s{cases[i].code, cases[i].letter, low[i].c_str(), 1};
        EXPECT_EQ(got[i], Expected(s)) << Describe(got[i]);
    }
}

// Drives a relay directly instead of through Relay(), because it compares printed text and needs
// the same relay for all its steps.
TEST_F(RelayParserTest, HelpTraceAndStartTexts)
{
    ASSERT_TRUE(editor.Listening());
    auto relay = StartRelay();
    std::string start = relay->Output();
    EXPECT_EQ(start.find("Vantikor on '/dev/pts/"), 0u) << start;
    EXPECT_NE(start.find("'\nPress <Esc> <q> to Quit, <Esc> <?> for Help\n"), std::string::npos) << start;

    // Marks where the output stands before typing, so that the wait and the comparison see only
    // what comes after. Each later step moves the mark in the same way.
    size_t from = relay->Output().size();
    relay->Type("\033?");
    const char *help =
        "  \"KROO\" - Vantikor for ONDLE\n"
        "Load Ondle first, then Kroo\n"
        "Esc <command> where command is :\n"
        "\ta: Toggle ASCII Output\n"
        "\tq: Quit (Kroo)\n"
        "\ts: Save Current\n"
        "\t!: Activate Destination Window\n"
        "\tw#:  Change to Window # (where #=1..9)\n"
        "\tm/r: Make (Run)\n"
        "\t-/=: Prev/Next Document\n"
        "\tg/h: Find Again/Selection\n"
        "\tx/c/v/k:  Cut/Copy/Paste/Kill\n"
        "\t?: Help (this text)\n";
    // Waits for the last line of the help, so the whole text has arrived before it is compared.
    ASSERT_TRUE(relay->WaitFor("\t?: Help (this text)\n", from));
    EXPECT_EQ(relay->Output().substr(from), help);

    from = relay->Output().size();
    relay->Type("\033a");
    ASSERT_TRUE(relay->WaitFor("ASCII output enabled\n", from));
    // From now on every byte is traced with the state it met: the state after Esc a is -1,
    // after "b" it is 98, after Esc -5.
    relay->Type("b\033[A");
    ASSERT_TRUE(editor.WaitForRawChar(30));
    // The message reaching the editor says nothing about how much output has been read, so the
    // last trace line is awaited separately. Each line gives the byte in decimal and hex, then the
    // state before it: "b" is 98, 0x62, met in state -1.
    ASSERT_TRUE(relay->WaitFor("chr(65,41)[-3]\n", from));
    EXPECT_EQ(relay->Output().substr(from),
              "ASCII output enabled\n"
              "chr(98,62)[-1]\n"
              "chr(27,1b)[98]\n"
              "chr(91,5b)[-5]\n"
              "chr(65,41)[-3]\n");

    from = relay->Output().size();
    relay->Type("\033a");
    ASSERT_TRUE(relay->WaitFor("ASCII output disabled\n", from));
    // The up arrow left its raw char, 30, as the state. The "a" that switches tracing off is
    // itself still traced, before the answer is printed.
    EXPECT_EQ(relay->Output().substr(from), "chr(27,1b)[30]\nchr(97,61)[-5]\nASCII output disabled\n");

    from = relay->Output().size();
    relay->Type("\033q");
    EXPECT_EQ(relay->WaitForExit(), 0);
    // Tracing is off again, so the Esc and q leave no trace lines before the farewell.
    EXPECT_EQ(relay->Output().substr(from), "KROO: watcher() terminated okay\n");
}

}  // namespace
