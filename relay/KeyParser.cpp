/*
 * Turns terminal bytes, one at a time, into relay key values with a small state machine. A byte's
 * result normally doubles as the next state: a positive value is for the caller to send, while
 * zero or a negative one only steers how the next byte is read. Ordinary bytes pass through
 * unchanged, Esc opens the sequences and commands, and the chosen window index outlives the
 * sequence that set it.
 */
#include "relay/KeyParser.h"

#include "messages/RelayCodes.h"

namespace {

// Esc followed by a command letter: the relay command it sends.
struct EscCommand {
    char letter;
    int32 value;
};

const EscCommand kEscCommands[] = {
    {'!', RELAY_ACTIVATE}, {'-', RELAY_PREV_DOC},   {'=', RELAY_NEXT_DOC},
    {'c', RELAY_COPY},     {'g', RELAY_FIND_AGAIN}, {'h', RELAY_FIND_SELECTION},
    {'k', RELAY_KILL},     {'m', RELAY_MAKE},       {'r', RELAY_MAKE_RUN},
    {'s', RELAY_SAVE},     {'v', RELAY_PASTE},      {'x', RELAY_CUT},
};

// The arrow letters shared by Esc O and Esc [; 0 for any other byte.
int32 Arrow(int32 b)
{
    switch (b) {
    case 'A':
        return KROO_UP;
    case 'B':
        return KROO_DOWN;
    case 'C':
        return KROO_RIGHT;
    case 'D':
        return KROO_LEFT;
    default:
        return 0;
    }
}

}  // namespace

KeyStep KeyParser::Feed(int32 b)
{
    KeyStep step{b, b, KeyStep::kNone};
    int32 forced = 0;
    bool isForced = false;

    // Folding leaves a state that matches neither test, so only the second byte of a pair is
    // dropped: CR LF CR LF sends 13 twice, not once.
    if ((fState == KROO_STATE_AFTER_LF && b == 13) || (fState == KROO_STATE_AFTER_CR && b == 10)) {
        step.value = KROO_STATE_FOLDED;
    } else if (fState == KROO_STATE_ESC) {
        step.value = b;  // an unknown command: the Esc is dropped, the byte sent as typed
        for (const EscCommand &command : kEscCommands) {
            if (command.letter == b)
                step.value = command.value;
        }
        switch (b) {
        case '?':
            step.action = KeyStep::kHelp;
            // Nothing is sent, and no branch tests for -1, so the next byte starts afresh.
            step.value = -1;
            break;
        case 'O':
            step.value = KROO_STATE_ESC_O;
            break;
        case 'Q':
        case 'q':
            step.action = KeyStep::kQuit;
            step.value = 0;
            break;
        case '[':
            step.value = KROO_STATE_ESC_BRACKET;
            break;
        case 'a':
            step.action = KeyStep::kToggleTrace;
            step.value = -1;
            break;
        case 'w':
            step.value = KROO_STATE_WINDOW;
            break;
        default:
            break;
        }
    } else if (fState == KROO_STATE_WINDOW) {
        // '1' gives 0 and '9' gives 8; any other byte, such as '0' (-1), falls back to window 0.
        int32 index = b - '1';
        fWindow = index >= 0 && index <= RELAY_MAX_WINDOW ? index : 0;
        step.value = 0;
    } else if (fState == KROO_STATE_ESC_O) {
        if (int32 arrow = Arrow(b)) {
            step.value = arrow;
        } else if (b >= 'P' && b <= 'S') {
            step.value = KROO_FUNCTION_KEY;
            step.key = b - 'P' + 2;  // F1 to F4
        }
    } else if (fState == KROO_STATE_ESC_BRACKET) {
        if (b == '1')
            step.value = KROO_STATE_ESC_BRACKET_1;
        else if (int32 arrow = Arrow(b))
            step.value = arrow;
        else if (b == 'G')
            step.value = KROO_PAGE_DOWN;
        else if (b == 'I')
            step.value = KROO_PAGE_UP;
    } else if (fState == KROO_STATE_ESC_BRACKET_1) {
        step.value = KROO_FUNCTION_KEY;
        step.key = b - 47;  // "1" is F1 (2), "2" F2 (3), ...
        // The value has to stay 16 to be sent, so it cannot also name the next state; without the
        // forced one, the closing "~" would go out as a typed key.
        forced = KROO_STATE_SKIP;
        isForced = true;
    } else if (fState == KROO_STATE_SKIP) {
        step.value = 0;
    } else if (b == 27) {
        step.value = KROO_STATE_ESC;
    }

    fState = isForced ? forced : step.value;
    return step;
}
