// Files: loading and saving in each encoding, unreadable and oversized files, MIME types, the
// file-error alert, saving under a new name and revert. (Safe saving: SaveTest.cpp.)

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "kit/app/Beep.h"
#include "kit/interface/Alert.h"
#include "store/NTree.h"
#include "store/zr_list.h"
#include "support/DocTest.h"

using namespace docfixture;

namespace {

// The text's line breaks converted the way a save in encoding 1 (LF) or 2 (CR LF) writes them.
std::string Converted(const std::string &in, int encoding)
{
    // Both break bytes end a line, but a CR LF pair is one break. It is written when the CR
    // arrives, and the LF behind it then adds nothing.
    std::string out;
    char prev = 0;
    for (char c : in) {
        if (prev == '\r' && c == '\n') {
        } else if (c == '\r' || c == '\n') {
            out += encoding == 2 ? "\r\n" : "\n";
        } else {
            out += c;
        }
        // Remembers the raw input byte, a skipped LF included. So "\r\n\n" gives two breaks: the
        // CR writes one, the first LF is skipped, and the second LF follows an LF and writes its
        // own. "\n\r" gives two as well.
        prev = c;
    }
    return out;
}

// One file's bytes and what must come of them: lf and crlf are the files written back in encodings
// 1 and 2. Encoding 0 has no field, since it must give back bytes unchanged.
struct FileCase {
    const char *name;
    std::string bytes;
    // A CR and an LF each count here, even within a pair: "a\r\nb\r\n" has four break bytes and so
    // 5 lines, though a save writes it with two breaks.
    int32 lines;  // the document's lines after loading
    std::string lf, crlf;
};

// Shared by the loading and the saving test. The short cases spell out their expected bytes, while
// big and boundary get theirs from Converted, so a change there moves those expectations too.
std::vector<FileCase> FileCases()
{
    // The first byte of the text is position 1, so the byte at index 262143 ends the first
    // 262144-byte chunk of a conversion.
    std::string boundary = std::string(262143, 'x') + "\r\ny";
    // The counterpart to boundary: the CR is again the last byte of the first chunk, but the next
    // chunk starts with 'y'. Its break must be written once, neither lost nor held back for an LF.
    // The second CR ends the text, with nothing behind it to look at.
    std::string loneCR = std::string(262143, 'x') + "\ry\r";
    // Break bytes: 20000 for the LF lines, 40000 for the CR LF lines and 5000 for the CR lines,
    // 65000 together, hence the 65001 lines expected below.
    std::string big = Lines(20000, "\n") + Lines(20000, "\r\n") + Lines(5000, "\r");
    // The binary case passes explicit lengths, 6 and 8, because a string built from the bare
    // literal would end at its first NUL.
    return {
        {"LF", "a\nb\n", 3, "a\nb\n", "a\r\nb\r\n"},
        {"CR", "a\rb\r", 3, "a\nb\n", "a\r\nb\r\n"},
        {"CR LF", "a\r\nb\r\n", 5, "a\nb\n", "a\r\nb\r\n"},
        {"a CR LF b", "a\r\nb", 3, "a\nb", "a\r\nb"},
        {"mixed", "a\r\nb\nc\rd\n\re", 7, "a\nb\nc\nd\n\ne", "a\r\nb\r\nc\r\nd\r\n\r\ne"},
        {"no final line break", "last line", 1, "last line", "last line"},
        {"0 bytes", "", 1, "", ""},
        {"binary with NUL", std::string("\0\x01\xff\n\0\r", 6), 3,
         std::string("\0\x01\xff\n\0\n", 6), std::string("\0\x01\xff\r\n\0\r\n", 8)},
        {"larger than the transfer buffer", big, 65001, Converted(big, 1), Converted(big, 2)},
        {"CR LF split at the chunk boundary", boundary, 3, Converted(boundary, 1),
         Converted(boundary, 2)},
        {"lone CR at the chunk boundary", loneCR, 3, std::string(262143, 'x') + "\ny\n",
         std::string(262143, 'x') + "\r\ny\r\n"},
    };
}

TEST(Files, LoadingKeepsEveryByteAndCountsLines)
{
    TempDir dir;
    for (const FileCase &c : FileCases()) {
        DocPtr doc = NewDoc();
        // The selection start is set before loading so the test can see that it stays at 1 with
        // the cursor, although the whole text is inserted at that position.
        doc->MoveTo(Buff::kSelStart, 1);
        Load(*doc, dir, c.bytes);
        EXPECT_EQ(Text(*doc), c.bytes) << c.name;
        // Two sentinel bytes enclose the user's text, so an empty file gives a size of 2.
        EXPECT_EQ(doc->Size(), (int32)c.bytes.size() + 2) << c.name;
        // The count in the root includes both sentinels as line marks. "a\nb\n" has 2 + 2 = 4
        // marks, which makes 3 lines.
        EXPECT_EQ(doc->root->lines - 1, c.lines) << c.name;
        EXPECT_EQ(doc->changed, 0) << c.name;
        EXPECT_EQ(doc->undo->count, 0) << c.name;
        EXPECT_EQ(doc->undopos, 0) << c.name;
        EXPECT_EQ(doc->Pos(Buff::kCursor), 1) << c.name;
        EXPECT_EQ(doc->Pos(Buff::kSelStart), 1) << c.name;
        // The load point ends behind the last loaded byte, on the closing sentinel: for the 4
        // bytes of "a\nb\n" the size is 6 and the load point 5.
        EXPECT_EQ(doc->Pos(Buff::kLoadPoint), doc->Size() - 1) << c.name;
        EXPECT_EQ(doc->xfer, nullptr) << c.name;
    }
}

TEST(Files, SavingWritesEachEncoding)
{
    TempDir dir;
    for (const FileCase &c : FileCases()) {
        DocPtr doc = NewDoc();
        Load(*doc, dir, c.bytes);
        // Indexed by the encoding, so the order must stay: unchanged, LF, CR LF.
        const std::string expected[3] = {c.bytes, c.lf, c.crlf};
        for (int32 encoding = 0; encoding < 3; encoding++) {
            doc->encoding = encoding;
            // Marked as changed before each save, so that the zero checked afterwards has to come
            // from PutToEnt.
            doc->Change(1);
            ASSERT_EQ(doc->PutToEnt(), 1) << c.name;
            // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts on a failure,
            // and some are longer than 262144 bytes.
            EXPECT_TRUE(ReadFile(dir.Path("file.txt")) == expected[encoding])
                << c.name << ", encoding " << encoding;
            EXPECT_EQ(doc->changed, 0) << c.name;
            EXPECT_EQ(Text(*doc), c.bytes) << c.name;  // the text itself is never converted
        }
    }
}

TEST(Files, UnreadableFilesAreIgnoredSilently)
{
    TempDir dir;
    DocPtr doc = NewDoc();
    Type(*doc, "kept");
    std::filesystem::create_directory(dir.Path("folder"));
    const std::string paths[] = {dir.Path("missing"), dir.Path("folder")};
    // The alert record is shared by the whole program, so it is emptied before the calls whose
    // alerts are checked.
    clear_recent_alerts();
    for (const std::string &path : paths) {
        entry_ref ref = RefFor(path);
        EXPECT_EQ(doc->GetFromEnt(&ref), 0) << path;
        EXPECT_EQ(Text(*doc), "kept");
        EXPECT_TRUE(doc->ref.IsEmpty());
        // Still changed from the typing: a load that fails must not make the document look saved.
        EXPECT_NE(doc->changed, 0);
    }
    EXPECT_TRUE(recent_alerts().empty());
}

TEST(Files, AFileTooLargeForADocumentIsRefused)
{
    TempDir dir;
    std::string path = dir.Path("huge");
    WriteFile(path, "");
    // The cast comes before the shift because 3 << 30 overflows an int. The result, 3221225472
    // bytes, is beyond the 2147483647 an int32 position can reach.
    ASSERT_EQ(truncate(path.c_str(), (off_t)3 << 30), 0);  // sparse: takes no space
    DocPtr doc = NewDoc();
    Type(*doc, "kept");
    clear_recent_alerts();
    entry_ref ref = RefFor(path);
    doc->GetFromEnt(&ref);
    EXPECT_EQ(Text(*doc), "kept");
    std::vector<alert_record> alerts = recent_alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("too large"), std::string::npos);
}

TEST(Files, AFileLargerThanMemoryAllowsStopsLoadingWithAnAlert)
{
    // Memory is short as soon as any reserve is asked for: loading stops before the first block,
    // the program goes on, and the part (here nothing) is never saved over the file.
    TempDir dir;
    std::string path = dir.Path("big.txt");
    WriteFile(path, "the whole file\n");
    DocPtr doc = NewDoc();
    // The short name is the part before the colon in the alert's text.
    strcpy(doc->shortname, "big.txt");
    doc->memoryreserve = INT64_MAX / 2;
    clear_recent_alerts();
    entry_ref ref = RefFor(path);
    doc->GetFromEnt(&ref);
    EXPECT_EQ(Text(*doc), "");
    // With an empty ref, PutToEnt fails with an alert instead of writing, which is what protects
    // the file on disk.
    EXPECT_TRUE(doc->ref.IsEmpty());
    std::vector<alert_record> alerts = recent_alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "big.txt: Not enough memory to load the whole file");
}

TEST(Files, AFileThatFailsWhileBeingReadIsNotMadeTheDocumentsFile)
{
    // Reading this file fails at once with an I/O error although it opens as a regular file.
    const char *path = "/proc/self/mem";
    DocPtr doc = NewDoc();
    Type(*doc, "kept");
    strcpy(doc->shortname, "mem");
    clear_recent_alerts();
    entry_ref ref = RefFor(path);
    doc->GetFromEnt(&ref);
    EXPECT_EQ(Text(*doc), "kept");
    // Saving a part over the whole file must not be possible.
    EXPECT_TRUE(doc->ref.IsEmpty());
    std::vector<alert_record> alerts = recent_alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "mem: An error occured reading the file");
}
TEST(Files, SavingWithoutAFileOrIntoAMissingFolderAlerts)
{
    TempDir dir;
    DocPtr doc = NewDoc();
    Type(*doc, "text");
    strcpy(doc->shortname, "Untitled");
    // The mark goes in front of the name in the alert's title, but not in its text.
    doc->mark = '*';
    clear_recent_alerts();
    EXPECT_EQ(doc->PutToEnt(), 0);
    // The ref itself can be built for a path that does not exist. The save fails because the
    // folder is missing, and gives the same alert as having no file.
    doc->ref = RefFor(dir.Path("no/such/folder.txt"));
    EXPECT_EQ(doc->PutToEnt(), 0);
    std::vector<alert_record> alerts = recent_alerts();
    ASSERT_EQ(alerts.size(), 2u);
    for (const alert_record &alert : alerts) {
        EXPECT_EQ(alert.title, "*Untitled");
        EXPECT_EQ(alert.text, "Untitled: Couldn't open file for writing");
        ASSERT_EQ(alert.buttons.size(), 1u);
        EXPECT_EQ(alert.buttons[0], "OK");
        EXPECT_EQ(alert.type, B_INFO_ALERT);
    }
    EXPECT_NE(doc->changed, 0);
}

TEST(Files, TheAlertTextIsCutTo255Bytes)
{
    DocPtr doc = NewDoc();
    strcpy(doc->shortname, "name");
    clear_recent_alerts();
    doc->FError(std::string(400, 'e').c_str());
    std::vector<alert_record> alerts = recent_alerts();
    ASSERT_EQ(alerts.size(), 1u);
    // The limit covers the whole message: "name: " takes 6 bytes, which leaves 249 of the 400 'e'
    // characters.
    EXPECT_EQ(alerts[0].text.size(), 255u);
    EXPECT_EQ(alerts[0].text.substr(0, 8), "name: ee");
    EXPECT_EQ(alerts[0].title, "name");  // no mark set
}

TEST(Files, PutToDirCreatesTheFileAndMakesItTheDocuments)
{
    TempDir dir;
    DocPtr doc = NewDoc();
    Type(*doc, "fresh");
    entry_ref folder = RefFor(dir.Path());
    EXPECT_EQ(doc->PutToDir(&folder, "made.txt"), 1);
    EXPECT_EQ(ReadFile(dir.Path("made.txt")), "fresh");
    EXPECT_EQ(doc->ref, RefFor(dir.Path("made.txt")));
    EXPECT_EQ(doc->changed, 0);

    // The folder given as the folder itself with the name ".".
    entry_ref dot(dir.Path().c_str(), ".");
    // Back to the start, so that the new words go in front of "fresh".
    doc->MoveTo(Buff::kCursor, 1);
    Type(*doc, "more ");
    EXPECT_EQ(doc->PutToDir(&dot, "made.txt"), 1);
    EXPECT_EQ(ReadFile(dir.Path("made.txt")), "more fresh");

    // Names that lead out of the folder are refused. The folder offered is one inside the
    // temporary folder, so a name that escaped it would land where this test can see it.
    ASSERT_TRUE(std::filesystem::create_directory(dir.Path("inner")));
    entry_ref inner = RefFor(dir.Path("inner"));
    clear_recent_alerts();
    // Each refused name raises one alert, which accounts for the 5 counted below.
    const char *bad[] = {"", ".", "..", "../escape.txt", "a/b"};
    for (const char *name : bad)
        EXPECT_EQ(doc->PutToDir(&inner, name), 0) << name;
    EXPECT_EQ(recent_alerts().size(), 5u);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("escape.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("inner")));
    // A refused name leaves the document with the file of its last successful save.
    EXPECT_EQ(doc->ref, RefFor(dir.Path("made.txt")));
}

TEST(Files, MimeTypesAreSetAndReadBack)
{
    TempDir dir;
    DocPtr doc = NewDoc();
    Load(*doc, dir, "<html>", "page.html");
    std::string path = dir.Path("page.html");
    // Also a probe: where the file system refuses user attributes, the test is skipped. The length
    // 10 leaves out the terminating NUL, so the stored value has none.
    if (setxattr(path.c_str(), "user.mime_type", "text/plain", 10, 0) != 0)
        GTEST_SKIP() << "the temporary folder keeps no user attributes";

    testing::internal::CaptureStdout();
    doc->PutMIMEType(3);
    std::string said = testing::internal::GetCapturedStdout();
    // The type was set on the file after the document was loaded, so the old kind reported here
    // must be read from the file during the call.
    EXPECT_EQ(said, "ONDLE::Kind was 'text/plain', now 'text/html' (Tracker Optimisation: "
                    "icon won't change)\n");
    EXPECT_STREQ(doc->mime, "text/html");

    testing::internal::CaptureStdout();
    doc->PutMIMEType(6);  // no such item: nothing changes
    said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "ONDLE::Kind was 'text/html',");
    EXPECT_STREQ(doc->mime, "text/html");

    testing::internal::CaptureStdout();
    doc->PutMIMEType(0);
    said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "ONDLE::Kind was 'text/html', now '' (Tracker Optimisation: icon won't "
                    "change)\n");
    EXPECT_STREQ(doc->mime, "");

    // Loading reads the type.
    setxattr(path.c_str(), "user.mime_type", "text/x-email", 12, 0);
    DocPtr again = NewDoc();
    entry_ref ref = RefFor(path);
    ASSERT_EQ(again->GetFromEnt(&ref), 1);
    EXPECT_STREQ(again->mime, "text/x-email");
}

TEST(Files, RevertReplacesTheTextAndKeepsTheCursor)
{
    struct Case {
        const char *name;
        std::string onDisk;
        int32 cursor;
        // The cursor keeps its position but is held within the new text: 9 in a 3-byte file
        // becomes 4, the place behind the last byte.
        int32 cursorAfter;
    } cases[] = {
        {"same length", "0123456789", 5, 5},
        {"the file became shorter", "012", 9, 4},
    };
    for (const Case &c : cases) {
        TempDir dir;
        DocPtr doc = NewDoc();
        StandInWindow window;
        Load(*doc, dir, "abcdefghij");
        Type(*doc, "typed ");
        // Changes the file behind the document's back, so that the reverted text can be told from
        // both the loaded and the typed one.
        WriteFile(dir.Path("file.txt"), c.onDisk);
        doc->MoveTo(Buff::kCursor, c.cursor);
        EXPECT_EQ(doc->Revert(&window), 1) << c.name;
        EXPECT_EQ(Text(*doc), c.onDisk) << c.name;
        EXPECT_EQ(doc->Pos(Buff::kCursor), c.cursorAfter) << c.name;
        EXPECT_EQ(doc->changed, 0) << c.name;
        EXPECT_EQ(doc->undo->count, 0) << c.name;
        std::vector<std::string> texts = window.Statuses();
        ASSERT_EQ(texts.size(), 2u) << c.name;
        EXPECT_EQ(texts[0], "Reverting\xE2\x80\xA6");
        EXPECT_EQ(texts[1], "Reverted");
    }
}

TEST(Files, RevertOfAFileThatCannotBeReadKeepsTheText)
{
    struct Case {
        const char *name;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        void (*spoil)(const std::string &path);
    } cases[] = {
        {"deleted", [](const std::string &path) { unlink(path.c_str()); }},
        {"now a folder",
         [](const std::string &path) {
             // The file has to go first: mkdir fails on an existing path, and the revert would
             // then find the file intact.
             unlink(path.c_str());
             mkdir(path.c_str(), 0755);
         }},
    };
    for (const Case &c : cases) {
        TempDir dir;
        DocPtr doc = NewDoc();
        StandInWindow window;
        Load(*doc, dir, "on disk");
        strcpy(doc->shortname, "file.txt");
        Type(*doc, "precious ");
        c.spoil(dir.Path("file.txt"));
        // Taken after the typing. Beeps are counted for the whole program, so the test compares
        // against this starting value.
        int32 records = doc->undo->count;
        int32 beeps = beep_count();
        clear_recent_alerts();

        EXPECT_EQ(doc->Revert(&window), 0) << c.name;
        EXPECT_EQ(Text(*doc), "precious on disk") << c.name;
        EXPECT_EQ(doc->undo->count, records) << c.name;
        EXPECT_NE(doc->changed, 0) << c.name;
        EXPECT_EQ(beep_count(), beeps + 1) << c.name;
        std::vector<alert_record> alerts = recent_alerts();
        ASSERT_EQ(alerts.size(), 1u) << c.name;
        // Unlike GetFromEnt, which ignores a missing file or a folder silently, Revert reports it,
        // since the user asked for that file.
        EXPECT_EQ(alerts[0].text, "file.txt: Couldn't open file for reading") << c.name;
        // The history still undoes the typing.
        UndoStep(*doc, nullptr, -1);
        EXPECT_EQ(Text(*doc), "on disk") << c.name;
    }
}

TEST(Files, RevertOfAFileThatFailsWhileBeingReadKeepsTheText)
{
    // The file opens as a regular file, and reading it fails with an I/O error.
    TempDir dir;
    DocPtr doc = NewDoc();
    Load(*doc, dir, "on disk");
    strcpy(doc->shortname, "mem");
    Type(*doc, "precious ");
    // Swapped in after a normal load, so the document has text and history to lose when the read
    // fails. Opening succeeds here, so the old text must survive a failure that comes later than
    // in the test above.
    doc->ref = RefFor("/proc/self/mem");
    int32 records = doc->undo->count;
    int32 beeps = beep_count();
    clear_recent_alerts();

    // Revert also runs without a window to show its status in.
    EXPECT_EQ(doc->Revert(nullptr), 0);
    EXPECT_EQ(Text(*doc), "precious on disk");
    EXPECT_EQ(doc->undo->count, records);
    EXPECT_NE(doc->changed, 0);
    EXPECT_EQ(beep_count(), beeps + 1);
    std::vector<alert_record> alerts = recent_alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "mem: An error occured reading the file");
}

TEST(Files, RevertOfADocumentWithoutAFileKeepsTheText)
{
    DocPtr doc = NewDoc();
    Type(*doc, "scratch");
    clear_recent_alerts();
    EXPECT_EQ(doc->Revert(nullptr), 0);
    EXPECT_EQ(Text(*doc), "scratch");
    // The ref was never set, so there is nothing to read. The user gets one alert, and the typed
    // text stays.
    EXPECT_EQ(recent_alerts().size(), 1u);
}

}  // namespace
