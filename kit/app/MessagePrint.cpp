// BMessage's readable dump.

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "kit/app/Message.h"
#include "kit/app/MessageField.h"

namespace {

// A type or what code as 'ABCD' when all four bytes are printable, else as hex.
std::string code_text(uint32 code)
{
    // The longest result is the hex form: "0x", eight digits and the NUL, 11 bytes.
    char text[16];
    // The highest byte comes first, so 0x41424344 reads 'ABCD' whatever the machine's byte order.
    char c[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    bool printable = true;
    for (char ch : c)
        printable = printable && ch >= 0x20 && ch < 0x7f;
    if (printable)
        snprintf(text, sizeof text, "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
    else
        snprintf(text, sizeof text, "0x%" PRIx32, code);
    return text;
}

// Works by size, not by NUL, so a zero byte inside the text shows as \x00 instead of ending it.
// Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
void append_quoted(std::string &out, const char *bytes, size_t size)
{
    out += '"';
    for (size_t i = 0; i < size; i++) {
        // Where char is signed, a byte such as 0xc3 would be negative and pass the ch < 0x20 test
        // below, so it is compared as unsigned.
        unsigned char ch = static_cast<unsigned char>(bytes[i]);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch < 0x20 || ch == 0x7f) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\x%02x", ch);
            out += esc;
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
}

// Formats one item by its field's type. The item must really hold a value of that type: the
// fixed-size cases read sizeof(type) bytes and the string cases rely on the closing NULs, without
// checking here.
std::string item_text(type_code type, const std::vector<char> &item)
{
    char text[64];
    const char *d = item.data();
    // The argument only picks the type and size to read. Copying with memcpy avoids reading
    // through a pointer that may not be aligned for that type.
    auto get = [&](auto value) {
        memcpy(&value, d, sizeof value);
        return value;
    };
    switch (type) {
    case B_INT8_TYPE: snprintf(text, sizeof text, "int8(%d)", get(int8())); return text;
    case B_INT16_TYPE: snprintf(text, sizeof text, "int16(%d)", get(int16())); return text;
    case B_INT32_TYPE: {
        int32 v = get(int32());
        // Both forms are shown because int32 fields often carry flags or codes: -1 prints as
        // int32(-1 or 0xffffffff).
        snprintf(text, sizeof text, "int32(%" PRId32 " or 0x%" PRIx32 ")", v, uint32(v));
        return text;
    }
    case B_UINT32_TYPE: snprintf(text, sizeof text, "uint32(%" PRIu32 ")", get(uint32())); return text;
    case B_INT64_TYPE: snprintf(text, sizeof text, "int64(%" PRId64 ")", get(int64())); return text;
    case B_BOOL_TYPE: return d[0] ? "bool(true)" : "bool(false)";
    case B_FLOAT_TYPE: snprintf(text, sizeof text, "float(%.4f)", get(float())); return text;
    case B_DOUBLE_TYPE: snprintf(text, sizeof text, "double(%.6f)", get(double())); return text;
    case B_POINTER_TYPE: snprintf(text, sizeof text, "pointer(%p)", get((void *)nullptr)); return text;
    case B_STRING_TYPE: {
        std::string out = "string(";
        // The stored NUL is left out of the quotes but counted in the size, so "hi" prints as
        // string("hi", 3 bytes). The item must have at least that NUL, or size() - 1 would wrap.
        append_quoted(out, d, item.size() - 1);
        snprintf(text, sizeof text, ", %zu bytes)", item.size());
        return out + text;
    }
    case B_REF_TYPE: {
        std::string out = "entry_ref(";
        append_quoted(out, d, strlen(d));
        out += ", ";
        // Steps over the directory's NUL to the second string, following the layout AddRef stores.
        const char *leaf = d + strlen(d) + 1;
        append_quoted(out, leaf, strlen(leaf));
        return out + ")";
    }
    default: {
        std::string out = code_text(type) + "(";
        snprintf(text, sizeof text, "%zu bytes", item.size());
        out += text;
        // The first bytes, for a look at what the data is.
        size_t shown = std::min<size_t>(item.size(), 16);
        if (shown > 0) {
            out += ":";
            for (size_t i = 0; i < shown; i++) {
                // The cast stops a negative char from being widened with its sign, which would
                // print ff as ffffffff.
                snprintf(text, sizeof text, " %02x", static_cast<unsigned char>(d[i]));
                out += text;
            }
            // The dots mark a cut: a 20-byte item shows 16 bytes and then "...", a 16-byte item
            // shows them all without dots.
            if (shown < item.size())
                out += " ...";
        }
        return out + ")";
    }
    }
}

}  // namespace

// Writes one line for each item, not each field. An index appears only when the field has several
// items, and a field without items leaves no trace. Nested messages have no case in item_text, so
// they appear as a byte count and leading bytes.
std::string BMessage::ToString() const
{
    std::string out = "BMessage(" + code_text(what) + ") {\n";
    for (const auto &field : fFields) {
        for (size_t i = 0; i < field->items.size(); i++) {
            out += "        " + field->name;
            if (field->items.size() > 1)
                out += "[" + std::to_string(i) + "]";
            out += " = " + item_text(field->type, field->items[i]) + "\n";
        }
    }
    return out + "}\n";
}

void BMessage::PrintToStream() const
{
    std::string text = ToString();
    // Written by length and not as a format string, so percent signs in names or values come out
    // as they are.
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}
