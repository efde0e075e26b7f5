#pragma once
// Shared helpers of the document tests: a temporary folder, documents whose loop never runs, and
// a stand-in window whose queue keeps what the document posted to it.

#include <memory>
#include <string>
#include <vector>

#include "document/UBuffer.h"
#include "kit/app/Looper.h"

namespace doctest {

// A fresh folder under the temporary directory, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Path() const { return fPath; }
    std::string Path(const std::string &leaf) const { return fPath + "/" + leaf; }

private:
    std::string fPath;
};

void WriteFile(const std::string &path, const std::string &bytes);
std::string ReadFile(const std::string &path);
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

// A window that never runs: its queue keeps every message the document posted to it.
class WindowStandIn : public BLooper {
public:
    WindowStandIn() : BLooper("window stand-in") {}
    // The "Text" of every MSG_STATUS_TEXT in the queue, in order.
    std::vector<std::string> StatusTexts() const;
    std::string LastStatus() const;
    int32 CountOf(uint32 what) const;
};

}  // namespace doctest
