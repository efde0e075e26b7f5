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

namespace doctest {

TempDir::TempDir()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/ondle-doc-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    fPath = buffer.data();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(fPath, ignored);
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

entry_ref RefFor(const std::string &path)
{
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

std::vector<std::string> WindowStandIn::StatusTexts() const
{
    std::vector<std::string> texts;
    BMessageQueue *queue = MessageQueue();
    for (int32 i = 0;; i++) {
        BMessage *message = queue->FindMessage(MSG_STATUS_TEXT, i);
        if (message == nullptr)
            break;
        const char *text = nullptr;
        if (message->FindString(FIELD_TEXT, &text) == B_OK)
            texts.emplace_back(text);
    }
    return texts;
}

std::string WindowStandIn::LastStatus() const
{
    std::vector<std::string> texts = StatusTexts();
    return texts.empty() ? std::string() : texts.back();
}

int32 WindowStandIn::CountOf(uint32 what) const
{
    int32 n = 0;
    while (MessageQueue()->FindMessage(what, n) != nullptr)
        n++;
    return n;
}

}  // namespace doctest
