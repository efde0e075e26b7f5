/*
 * Sets up documents from plain bytes and edits them by direct calls, with no loop running. Load
 * passes its bytes through a real file, Type and UndoStep each make one step, and Text reads the
 * result back for comparison.
 */
#include "support/DocTest.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "messages/Messages.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"

namespace docfixture {

entry_ref RefFor(const std::string &path)
{
    // The path must contain a slash; what follows the last one is the leaf.
    size_t slash = path.rfind('/');
    return entry_ref(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str());
}

std::string Lines(int n, const char *end)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += "int value" + std::to_string(i) + " = " + std::to_string(i * 7) + ";" + end;
    return text;
}

DocPtr NewDoc()
{
    return DocPtr(new Buff());
}

std::string Text(Buff &doc)
{
    // Size counts a position at each end besides the text, so "abc" has size 5 and three bytes are
    // fetched from 1.
    int32 n = doc.Size() - 2;
    std::string text(n > 0 ? n : 0, '\0');
    if (n > 0)
        doc.Fetch(text.data(), n, 1);
    return text;
}

void Load(Buff &doc, const TempDir &dir, const std::string &bytes, const char *leaf)
{
    std::string path = dir.Path(leaf);
    WriteFile(path, bytes);
    entry_ref ref = RefFor(path);
    if (!doc.GetFromEnt(&ref))
        throw std::runtime_error("cannot load " + path);
}

void Type(Buff &doc, const std::string &text)
{
    doc.PushMarker(1);
    doc.AddChar(Buff::kCursor, text.data(), (int32)text.size(), 0);
}

void UndoStep(Buff &doc, BLooper *win, int32 step)
{
    int32 lo = doc.Size(), hi = 0;
    doc.Undo(win, Buff::kCursor, lo, hi, step);
}

}  // namespace docfixture
