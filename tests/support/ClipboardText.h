#pragma once
// The clipboard's text as the editor reads and writes it: data "text/plain" of B_MIME_TYPE.

#include <string>

class BClipboard;

// The committed text, "" when there is none; "(not locked)" when the clipboard cannot be locked.
// With no clipboard given, the program's own (be_clipboard).
std::string ClipboardText(BClipboard *clipboard = nullptr);
// Replaces the clipboard's contents by the text and commits it.
void SetClipboardText(const std::string &text, BClipboard *clipboard = nullptr);
