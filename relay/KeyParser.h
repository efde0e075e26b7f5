#pragma once
// KeyParser: turns the bytes typed in the relay's terminal into what the relay sends.
//
// One byte at a time, the parser answers a value v: above 0 it is sent to the editor as
// "raw_char" (a typed byte, a translated key code or a relay command), with "key" beside it (the
// byte, or the function-key number); 0 and below send nothing and name the parser's next state.
// Escape sequences for arrows, page and function keys become the editor's key codes; an Esc
// prefix gives the relay's own commands. Some commands are carried out by the caller (help,
// trace, quit): the step names them. The parser also keeps the destination window index chosen
// with Esc w. Used by one thread (the terminal watcher).

#include "kit/support/SupportDefs.h"

// Parser states (a state above 0 is the last value sent).
enum : int32 {
    KROO_STATE_AFTER_LF = 10,    // last byte sent was a line feed
    KROO_STATE_AFTER_CR = 13,    // last byte sent was a carriage return
    KROO_STATE_ESC = -5,         // after Esc
    KROO_STATE_WINDOW = -6,      // after Esc w: the window digit
    KROO_STATE_ESC_O = -4,       // after Esc O
    KROO_STATE_ESC_BRACKET = -3, // after Esc [
    KROO_STATE_ESC_BRACKET_1 = -8,
    KROO_STATE_SKIP = -10,       // drop one byte (the "~" of Esc [ 1 n ~)
    KROO_STATE_FOLDED = -1024,   // a CR LF or LF CR pair folded into its first byte
};

// Translated key codes.
enum : int32 {
    KROO_PAGE_UP = 11,
    KROO_PAGE_DOWN = 12,
    KROO_FUNCTION_KEY = 16,
    KROO_LEFT = 28,
    KROO_RIGHT = 29,
    KROO_UP = 30,
    KROO_DOWN = 31,
};

struct KeyStep {
    enum Action { kNone, kHelp, kToggleTrace, kQuit };
    int32 value;  // > 0: send it; otherwise the state it names
    int32 key;    // "key" to send with value
    Action action;
};

class KeyParser {
public:
    // b: the byte read, 0 to 255.
    KeyStep Feed(int32 b);

    int32 State() const { return fState; }
    // The destination window index, 0 to 8.
    int32 Window() const { return fWindow; }

private:
    int32 fState = 0;
    int32 fWindow = 0;
};
