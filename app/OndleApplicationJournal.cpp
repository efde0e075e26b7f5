// The recovery journal at start and while running: recovering what an editor that ended without
// quitting had journaled, and handing the journal the current list of documents.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/OndleApplication.h"
#include "document/Journal.h"
#include "document/UBuffer.h"
#include "kit/interface/Alert.h"
#include "kit/storage/Entry.h"
#include "kit/storage/File.h"
#include "messages/Messages.h"
#include "store/zr_list.h"
#include "window/OndleWindow.h"

namespace {

// How long typing must rest before a modified document is journaled: Journal::kQuiet, unless
// ONDLE_JOURNAL_QUIET_MS names another time (0 journals at every tick; used to measure what
// journaling costs the keys typed meanwhile).
bigtime_t JournalQuiet()
{
    const char *text = getenv("ONDLE_JOURNAL_QUIET_MS");
    if (text == nullptr || *text == '\0')
        return Journal::kQuiet;
    char *end = nullptr;
    long ms = strtol(text, &end, 10);
    if (*end != '\0' || ms < 0 || ms > 3600 * 1000)
        return Journal::kQuiet;
    return static_cast<bigtime_t>(ms) * 1000;
}

bool ReadText(const std::string &path, std::string *text)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[64 * 1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        text->append(buffer, n);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

}  // namespace

void OndleApplication::StartJournal()
{
    if (fJournalFolder.empty() || fJournal != nullptr)
        return;
    // Only what was typed in this desktop session is offered (see Journal::DeadSessions).
    const std::string desktop = Journal::Desktop();
    std::vector<std::string> dead = Journal::DeadSessions(fJournalFolder, &desktop);
    std::vector<JournalEntry> entries;
    for (const std::string &session : dead) {
        for (const JournalEntry &entry : Journal::ReadSession(session))
            entries.push_back(entry);
    }
    if (!entries.empty()) {
        char text[256];
        snprintf(text, sizeof text,
                 "Ondle ended without saving %d document%s. Recover %s?\n",
                 (int)entries.size(), entries.size() == 1 ? "" : "s",
                 entries.size() == 1 ? "it" : "them");
        // "Recover" is last: Enter, the quick answer, loses nothing.
        BAlert *alert = new BAlert("Recovery Alert", text, "Discard", "Recover", nullptr,
                                   B_WIDTH_AS_USUAL, B_WARNING_ALERT);
        if (alert->Go() == 1) {
            Buff *first = nullptr;
            for (const JournalEntry &entry : entries) {
                Buff *doc = Recover(entry);
                if (first == nullptr)
                    first = doc;
            }
            if (first != nullptr && CountWins() == 0)
                OpenWin(winframe, first);
            MakePerfect();
        }
    }
    for (const std::string &session : dead)
        Journal::RemoveSession(session);
    fJournal = std::make_unique<Journal>(fJournalFolder, JournalQuiet());
    if (fJournal->InitCheck() != B_OK) {
        printf("Ondle: no recovery journal in '%s'\n", fJournalFolder.c_str());
        fJournal.reset();
        return;
    }
    UpdateJournal();
}

Buff *OndleApplication::Recover(const JournalEntry &entry)
{
    std::string text;
    if (!ReadText(entry.textFile, &text))
        return nullptr;
    Buff *doc = nullptr;
    entry_ref ref;
    bool file = !entry.path.empty() && get_ref_for_path(entry.path.c_str(), &ref) == B_OK;
    if (file)
        doc = GetBuff(&ref);
    if (doc == nullptr)
        doc = NewBuff();
    if (!LockLoop(doc))
        return nullptr;
    if (file && doc->ref.IsEmpty()) {
        // The file has gone: the recovered text keeps its name, and Save writes it there.
        doc->ref = ref;
        doc->retitle = 1;
    }
    // The file's own text stays one undo away.
    doc->PushMarker(20);
    doc->Remove(1, doc->Size() - 1);
    doc->AddChar(Buff::kCursor, text.data(), static_cast<int32>(text.size()), 0);
    doc->Change(1);
    doc->MoveTo(Buff::kCursor, 1);
    doc->TX(PORT_RELAYOUT, 0, doc->Size());
    doc->Unlock();
    return doc;
}

void OndleApplication::UpdateJournal()
{
    if (fJournal == nullptr)
        return;
    std::vector<Buff *> list;
    for (int32 i = 0; i < docs->count; i++)
        list.push_back(BuffAt(i));
    fJournal->SetDocuments(list);
}
