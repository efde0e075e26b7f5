// Resources stored in a program file: this test binary carries TOKE 1 and BLOB -7 (see
// CMakeLists.txt); a plain program carries none; damaged copies of this binary are refused.

#include <gtest/gtest.h>

#include <elf.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "kit/storage/File.h"
#include "kit/storage/ResourceFormat.h"
#include "kit/storage/Resources.h"
#include "tests/support/TempDir.h"

namespace {

// Character literals of this kind are plain integers, so a lookup compares them exactly: 'toke' in
// the lookup test counts as another type than 'TOKE'.
const type_code kToke = 'TOKE';
const type_code kBlob = 'BLOB';

// Reads the file a resource was made from, so the expected bytes come from the source data and not
// from the reader under test.
std::string data_file(const char *leaf)
{
    return ReadFile(std::string(ONDLE_TEST_DATA) + "/" + leaf);
}

TEST(ResourcesTest, OwnProgramHoldsBothResourcesWithExactBytes)
{
    // SetToOwnProgram reads the running test binary, so this passes only when the build has put
    // both resources into it.
    BResources resources;
    ASSERT_EQ(resources.SetToOwnProgram(), B_OK);
    struct Case {
        type_code type;
        int32 id;
        const char *file;
    } cases[] = {{kToke, 1, "tokens.txt"}, {kBlob, -7, "blob.bin"}};
    // Both resources go through the same checks. The negative id of the blob shows that ids are
    // signed and come back unchanged.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string expected = data_file(c.file);
        // An empty expectation would make the comparisons below prove nothing. The offset reads
        // further down also need at least 3 bytes, since size() - 3 would wrap around on a shorter
        // file.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(resources.HasResource(c.type, c.id));

        size_t size = 0;
        // The bytes stay with the resources object and are not freed here. Building the string
        // from pointer and size, not from a C string, keeps zero bytes inside the blob in the
        // comparison.
        const void *bytes = resources.LoadResource(c.type, c.id, &size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(static_cast<const char *>(bytes), size), expected);

        // FindResource hands over a copy that the caller owns and must release with free, unlike
        // the pointer from LoadResource.
        void *copy = resources.FindResource(c.type, c.id, &size);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::string(static_cast<char *>(copy), size), expected);
        free(copy);

        // Reading from an offset, and past the end gives the rest only.
        std::string tail(expected.size(), '#');
        // Asks for the full size from offset 3, so the request runs 3 bytes past the end. With a
        // 10-byte resource, 7 bytes are copied and the last 3 of the buffer keep their '#'. A
        // short read still answers B_OK, so the status alone does not tell how much arrived.
        ASSERT_EQ(resources.ReadResource(c.type, c.id, tail.data(), 3, tail.size()), B_OK);
        EXPECT_EQ(tail.substr(0, expected.size() - 3), expected.substr(3));
        EXPECT_EQ(tail.substr(expected.size() - 3), "###");
        // At the very end there is nothing left to read; one byte further is out of range.
        std::string untouched = "#";
        // Valid offsets run from 0 up to and including the size. For 10 bytes, offset 10 answers
        // B_OK and copies nothing, while 11 and -1 are B_BAD_VALUE.
        EXPECT_EQ(resources.ReadResource(c.type, c.id, untouched.data(), expected.size(), 1), B_OK);
        EXPECT_EQ(untouched, "#");
        EXPECT_EQ(resources.ReadResource(c.type, c.id, untouched.data(), expected.size() + 1, 1),
                  B_BAD_VALUE);
        EXPECT_EQ(resources.ReadResource(c.type, c.id, untouched.data(), -1, 1), B_BAD_VALUE);
    }
    // The names travel with the table.
    std::string names;
    for (int32 i = 0; i < resources.CountResources(); i++) {
        const char *name = nullptr;
        // Each output of GetResourceInfo may be null when the caller does not want it; here just
        // the name is asked for.
        ASSERT_TRUE(resources.GetResourceInfo(i, nullptr, nullptr, &name, nullptr));
        names += std::string(name) + ";";
    }
    EXPECT_EQ(names, "tokens.txt;blob.bin;");
    type_code type = 0;
    int32 id = 0;
    size_t size = 0;
    // Index 1 is the blob because the table keeps the order seen in the joined names above.
    ASSERT_TRUE(resources.GetResourceInfo(1, &type, &id, nullptr, &size));
    EXPECT_EQ(type, kBlob);
    EXPECT_EQ(id, -7);
    EXPECT_EQ(size, data_file("blob.bin").size());
    // Indexes run from 0 to CountResources() - 1; the count itself and -1 are both refused.
    EXPECT_FALSE(resources.GetResourceInfo(resources.CountResources(), &type, &id, nullptr, &size));
    EXPECT_FALSE(resources.GetResourceInfo(-1, &type, &id, nullptr, &size));
}

TEST(ResourcesTest, LookupsGoByTypeAndIdTogether)
{
    BResources resources;
    ASSERT_EQ(resources.SetToOwnProgram(), B_OK);
    // Each pair is wrong in one way: a free id, the other resource's id under each type, and a
    // type that differs in letter case alone. A lookup that went by id or by type alone would find
    // something here.
    struct Case {
        type_code type;
        int32 id;
    } absent[] = {{kToke, 2}, {kToke, -7}, {kBlob, 1}, {'toke', 1}};
    for (const Case &c : absent) {
        // Starts at a value that is neither zero nor a real answer, so the check for 0 proves that
        // a failed load resets the size.
        size_t size = 99;
        EXPECT_FALSE(resources.HasResource(c.type, c.id));
        EXPECT_EQ(resources.LoadResource(c.type, c.id, &size), nullptr);
        EXPECT_EQ(size, 0u);
        char byte;
        EXPECT_EQ(resources.ReadResource(c.type, c.id, &byte, 0, 1), B_ENTRY_NOT_FOUND);
    }
    char byte;
    // The resource exists but the offset, 1048576, lies beyond its end. That is B_BAD_VALUE, kept
    // apart from B_ENTRY_NOT_FOUND for a missing resource.
    EXPECT_EQ(resources.ReadResource(kToke, 1, &byte, 1 << 20, 1), B_BAD_VALUE);
}

TEST(ResourcesTest, ProgramWithoutResourcesAnswersAbsent)
{
    BFile file(PLAIN_PROGRAM, B_READ_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK);
    BResources resources(&file);
    // A sound program without a resource section is not an error: the status is B_OK and the count
    // is 0. B_BAD_DATA is kept for files that cannot be parsed.
    EXPECT_EQ(resources.InitCheck(), B_OK);
    EXPECT_EQ(resources.CountResources(), 0);
    size_t size = 5;
    EXPECT_EQ(resources.FindResource(kToke, 1, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(ResourcesTest, NotAProgramIsRefused)
{
    TempDir dir;
    // One object is pointed at several bad files in turn, so a failed SetTo must leave it usable
    // and holding no resources.
    BResources resources;
    EXPECT_EQ(resources.SetTo(dir.Write("text", "just some text, no ELF header").c_str()), B_BAD_DATA);
    EXPECT_EQ(resources.SetTo(dir.Write("empty", "").c_str()), B_BAD_DATA);
    EXPECT_FALSE(resources.HasResource(kToke, 1));
    // For a missing file the test leaves the exact error open and only demands a failure.
    EXPECT_NE(resources.SetTo((dir / "missing").c_str()), B_OK);
}

// Damaged copies of this binary: each must be refused with B_BAD_DATA, never crash.
TEST(ResourcesTest, CorruptCopiesAreRefused)
{
    const std::string original = ReadFile("/proc/self/exe");
    ASSERT_GT(original.size(), 4096u);
    // The section's table: the magic followed by version 1 and our count of 2.
    std::string head(kit_private::kResourceMagic, 8);
    // The explicit length of 8 is needed because the text contains zero bytes, which would end a C
    // string after the first one. The bytes are two little-endian 32-bit numbers, 1 and 2. Adding
    // a resource to the test binary changes the second number, and this search then fails.
    head += std::string("\x01\0\0\0\x02\0\0\0", 8);
    const size_t table = original.find(head);
    ASSERT_NE(table, std::string::npos);
    const size_t entry0 = table + kit_private::kResourceHeaderSize;
    // The section header that points at the table.
    Elf64_Ehdr elf;
    memcpy(&elf, original.data(), sizeof elf);
    // Zero serves as "not found": offset 0 of the file holds the ELF header, so no section header
    // can start there.
    size_t header = 0;
    for (size_t i = 0; i < elf.e_shnum; i++) {
        Elf64_Shdr section;
        // Steps by the entry size the file declares, as the ELF format asks, not by the size of
        // the struct.
        size_t at = elf.e_shoff + i * elf.e_shentsize;
        memcpy(&section, original.data() + at, sizeof section);
        if (section.sh_offset == table)
            header = at;
    }
    // Also confirms the search by bytes: some section must start exactly where the pattern was
    // found, so a chance match elsewhere would stop the test here.
    ASSERT_NE(header, 0u);

    // Both helpers overwrite bytes in place and never grow the string, so the position plus 4 or 8
    // must lie inside it.
    auto put32 = [](std::string &s, size_t at, uint32 v) { memcpy(&s[at], &v, 4); };
    auto put64 = [](std::string &s, size_t at, uint64 v) { memcpy(&s[at], &v, 8); };
    struct Case {
        const char *what;
        // Each damage breaks one field that the reader must check before using it. The size of ~0
        // is the subtle one: added to an offset of 100 it wraps to 99, so a plain "offset + size
        // <= end" test would accept it. The edits at 0x28 and 0x3A hit e_shoff and e_shentsize in
        // the ELF header; an entry size of 8 is too small for a 64-byte section header.
        std::function<void(std::string &)> damage;
    } cases[] = {
        {"truncated to half", [&](std::string &s) { s.resize(s.size() / 2); }},
        {"cut after the table", [&](std::string &s) { s.resize(entry0 + 8); }},
        {"wrong magic", [&](std::string &s) { s[table] = 'X'; }},
        {"unknown version", [&](std::string &s) { put32(s, table + 8, 9); }},
        {"huge count", [&](std::string &s) { put32(s, table + 12, 0xFFFFFFFFu); }},
        {"count past the section", [&](std::string &s) { put32(s, table + 12, 4000); }},
        {"data past the section", [&](std::string &s) { put64(s, entry0 + 16, 1ull << 40); }},
        {"size overflowing", [&](std::string &s) { put64(s, entry0 + 24, ~0ull); }},
        {"name past the section", [&](std::string &s) { put32(s, entry0 + 12, 0x7FFFFFFF); }},
        {"section past the end of the file",
         [&](std::string &s) { put64(s, header + offsetof(Elf64_Shdr, sh_size), s.size()); }},
        {"section smaller than its table",
         [&](std::string &s) { put64(s, header + offsetof(Elf64_Shdr, sh_size), 20); }},
        {"section without bytes",
         [&](std::string &s) { put32(s, header + offsetof(Elf64_Shdr, sh_type), SHT_NOBITS); }},
        {"section table past the end", [&](std::string &s) { put64(s, 0x28, s.size() + 64); }},
        {"section entry size too small", [&](std::string &s) { s[0x3A] = 8; s[0x3B] = 0; }},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from the undamaged bytes, so a refusal is due to this one case and not to
        // damage left by earlier ones.
        std::string copy = original;
        c.damage(copy);
        BResources resources;
        EXPECT_EQ(resources.SetTo(dir.Write("copy", copy).c_str()), B_BAD_DATA);
        // The error must also stay readable afterwards, since a caller may look at InitCheck and
        // not at the result of SetTo.
        EXPECT_EQ(resources.InitCheck(), B_BAD_DATA);
        EXPECT_FALSE(resources.HasResource(kToke, 1));
    }
    // The undamaged copy reads as the original.
    BResources intact;
    // The control case: the same bytes written the same way load fine, so the refusals above come
    // from the damage and not from the copying.
    ASSERT_EQ(intact.SetTo(dir.Write("copy", original).c_str()), B_OK);
    EXPECT_TRUE(intact.HasResource(kBlob, -7));
}

}  // namespace
