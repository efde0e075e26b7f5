#pragma once
// Helpers of the document tests: documents whose loop never runs and what they are loaded with.
// The temporary folder and the stand-in window (never run: its queue keeps what the document
// posted to it) come from the shared test-support library.

#include <memory>
#include <string>
#include <vector>

#include "document/UBuffer.h"
#include "kit/app/Looper.h"
#include "tests/support/StandInWindow.h"
#include "tests/support/TempDir.h"

namespace docfixture {

entry_ref RefFor(const std::string &path);

// n lines of C-like text, each ending with end.
std::string Lines(int n, const char *end);

// A document that never runs its loop (so it may be deleted directly).
struct DocDeleter {
    void operator()(Buff *doc) const { delete doc; }
};
using DocPtr = std::unique_ptr<Buff, DocDeleter>;
DocPtr NewDoc();

// The user's bytes: positions 1 .. Size - 2.
std::string Text(Buff &doc);
// Writes the bytes to a file in the folder and loads it into the document.
void Load(Buff &doc, const TempDir &dir, const std::string &bytes, const char *leaf = "file.txt");
// What the dispatcher does for a typed text: a level-1 marker, then AddChar at cursor 140.
void Type(Buff &doc, const std::string &text);
// Undo (step -1) or redo (step 1) for cursor 140, as the dispatcher calls it.
void UndoStep(Buff &doc, BLooper *win, int32 step);

}  // namespace docfixture
