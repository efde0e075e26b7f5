/*
 * Finds the resource section of a 64-bit little-endian ELF file, copies it into memory and answers
 * lookups from that copy. SetTo resets the object and hands a descriptor to ReadFrom, which fills
 * fSection and fItems only once the section's table and ranges have passed their checks. The
 * lookups rely on this and index fSection without checking bounds again. Item offsets count from
 * the start of fSection, so the two members must be replaced together.
 */
#include "kit/storage/Resources.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kit/storage/File.h"
#include "kit/storage/ResourceFormat.h"

using namespace kit_private;

namespace {

// Reads exactly size bytes at offset; false on a short read or an error.
bool read_exact(int fd, uint64 offset, void *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // pread leaves the descriptor's file position alone, so a caller's BFile is not moved by
        // SetTo. A result of 0 is the end of the file and counts as failure here.
        ssize_t got = pread(fd, static_cast<char *>(buffer) + done, size - done,
                            static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Whether [offset, offset + size) lies inside [0, limit), without overflow.
bool inside(uint64 offset, uint64 size, uint64 limit)
{
    // Subtracting instead of adding avoids wrap-around: offset 10 with size 2^64 - 5 would sum to
    // 5 and pass a limit of 100, while here the size is compared with 90 and refused.
    return offset <= limit && size <= limit - offset;
}

uint32 le32(const char *p)
{
    // Read as unsigned bytes, since a plain char of 0x80 or more could be sign-extended and spoil
    // the higher bits. Going byte by byte also needs no alignment.
    const unsigned char *b = reinterpret_cast<const unsigned char *>(p);
    return uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 | uint32(b[3]) << 24;
}

uint64 le64(const char *p)
{
    return uint64(le32(p)) | uint64(le32(p + 4)) << 32;
}

}  // namespace

BResources::BResources() = default;

BResources::BResources(const BFile *file, bool clobber)
{
    SetTo(file, clobber);
}

BResources::~BResources() = default;

void BResources::Unset()
{
    fSection.clear();
    fItems.clear();
    fStatus = B_NO_INIT;
}

status_t BResources::SetTo(const BFile *file, bool)
{
    Unset();
    if (file == nullptr || file->InitCheck() != B_OK)
        return fStatus = B_BAD_VALUE;
    return fStatus = ReadFrom(file->FileDescriptor());
}

status_t BResources::SetTo(const char *path)
{
    Unset();
    BFile file(path, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return fStatus = file.InitCheck();
    return fStatus = ReadFrom(file.FileDescriptor());
}

status_t BResources::SetToOwnProgram()
{
    return SetTo("/proc/self/exe");
}

status_t BResources::ReadFrom(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return status_from_errno(errno);
    const uint64 fileSize = static_cast<uint64>(st.st_size);

    Elf64_Ehdr header;
    if (!read_exact(fd, 0, &header, sizeof header) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return B_BAD_DATA;
    if (header.e_shoff == 0)
        return B_OK;  // no section table: no resources
    // Larger entries are accepted: the table is stepped by e_shentsize, and only the leading
    // Elf64_Shdr of an entry is read.
    if (header.e_shentsize < sizeof(Elf64_Shdr))
        return B_BAD_DATA;

    // Section 0 holds the real count and string-table index when they do not fit the header.
    Elf64_Shdr first;
    if (!inside(header.e_shoff, sizeof first, fileSize) ||
        !read_exact(fd, header.e_shoff, &first, sizeof first))
        return B_BAD_DATA;
    uint64 count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
    uint64 names = header.e_shstrndx != SHN_XINDEX ? header.e_shstrndx : first.sh_link;
    // The cap on count also keeps the product below from overflowing: 2^20 entries of at most
    // 65535 bytes stay under 2^36.
    if (count == 0 || count > (1u << 20) || names >= count ||
        !inside(header.e_shoff, count * header.e_shentsize, fileSize))
        return B_BAD_DATA;

    // Does not check index itself; callers pass one below count, whose table range was checked
    // above.
    auto section = [&](uint64 index, Elf64_Shdr *out) {
        return read_exact(fd, header.e_shoff + index * header.e_shentsize, out, sizeof *out);
    };
    Elf64_Shdr strtab;
    // The size limit bounds the allocation that follows, as a sparse file can claim a huge size.
    if (!section(names, &strtab) || strtab.sh_type != SHT_STRTAB ||
        !inside(strtab.sh_offset, strtab.sh_size, fileSize) || strtab.sh_size > (16u << 20))
        return B_BAD_DATA;
    std::vector<char> strings(strtab.sh_size);
    if (!read_exact(fd, strtab.sh_offset, strings.data(), strings.size()))
        return B_BAD_DATA;

    // Comparing the NUL too makes this an exact match; a longer name that merely begins with the
    // wanted one is passed over.
    const size_t wantedLength = sizeof kResourceSectionName;  // with its NUL
    for (uint64 i = 0; i < count; i++) {
        Elf64_Shdr candidate;
        if (!section(i, &candidate))
            return B_BAD_DATA;
        // The first test must come before the subtraction, which would otherwise wrap for a name
        // offset past the table.
        if (candidate.sh_name >= strings.size() ||
            strings.size() - candidate.sh_name < wantedLength ||
            memcmp(strings.data() + candidate.sh_name, kResourceSectionName, wantedLength) != 0)
            continue;
        // A SHT_NOBITS section occupies no bytes in the file, so there is nothing to read. The
        // first section with the name decides the result: if it is bad, no later one is tried.
        if (candidate.sh_type == SHT_NOBITS || candidate.sh_size > kMaxResourceSectionSize ||
            !inside(candidate.sh_offset, candidate.sh_size, fileSize))
            return B_BAD_DATA;
        std::vector<char> bytes(candidate.sh_size);
        if (!read_exact(fd, candidate.sh_offset, bytes.data(), bytes.size()))
            return B_BAD_DATA;

        // The table, then every range it names, must lie inside the section.
        const uint64 size = bytes.size();
        if (size < kResourceHeaderSize || memcmp(bytes.data(), kResourceMagic, 8) != 0 ||
            le32(bytes.data() + 8) != kResourceVersion)
            return B_BAD_DATA;
        uint32 items = le32(bytes.data() + 12);
        // With the full 4096 entries the table needs 16 + 4096 * 32 = 131088 bytes of section.
        if (items > kMaxResourceCount ||
            !inside(kResourceHeaderSize, uint64(items) * kResourceEntrySize, size))
            return B_BAD_DATA;
        std::vector<Item> found;
        for (uint32 k = 0; k < items; k++) {
            const char *entry = bytes.data() + kResourceHeaderSize + k * kResourceEntrySize;
            Item item;
            item.type = le32(entry);
            item.id = static_cast<int32>(le32(entry + 4));
            uint64 nameOffset = le32(entry + 8), nameLength = le32(entry + 12);
            item.offset = le64(entry + 16);
            item.size = le64(entry + 24);
            // One bad range rejects the whole section; fSection and fItems are still empty from
            // Unset at this point.
            if (!inside(nameOffset, nameLength, size) || !inside(item.offset, item.size, size))
                return B_BAD_DATA;
            // The stored name has no NUL, so it is copied by length.
            item.name.assign(bytes.data() + nameOffset, nameLength);
            found.push_back(std::move(item));
        }
        fSection = std::move(bytes);
        fItems = std::move(found);
        return B_OK;
    }
    return B_OK;  // no resource section: no resources
}

const BResources::Item *BResources::Find(type_code type, int32 id) const
{
    if (fStatus != B_OK)
        return nullptr;
    // Table order matters: the first match wins when a type and id occur twice.
    for (const Item &item : fItems) {
        if (item.type == type && item.id == id)
            return &item;
    }
    return nullptr;
}

bool BResources::HasResource(type_code type, int32 id) const
{
    return Find(type, id) != nullptr;
}

const void *BResources::LoadResource(type_code type, int32 id, size_t *size) const
{
    const Item *item = Find(type, id);
    if (size != nullptr)
        *size = item != nullptr ? item->size : 0;
    // An empty resource that exists still gives a non-null pointer, with size 0, so absence shows
    // in the pointer and not in the size.
    return item != nullptr ? fSection.data() + item->offset : nullptr;
}

void *BResources::FindResource(type_code type, int32 id, size_t *size) const
{
    const Item *item = Find(type, id);
    if (size != nullptr)
        *size = item != nullptr ? item->size : 0;
    if (item == nullptr)
        return nullptr;
    // malloc(0) may answer null, which would look like an absent resource, so at least one byte is
    // requested.
    void *copy = malloc(item->size > 0 ? item->size : 1);
    if (copy != nullptr)
        memcpy(copy, fSection.data() + item->offset, item->size);
    return copy;
}

status_t BResources::ReadResource(type_code type, int32 id, void *data, off_t offset,
                                  size_t length) const
{
    const Item *item = Find(type, id);
    if (item == nullptr)
        return B_ENTRY_NOT_FOUND;
    // An offset equal to the size is accepted and copies nothing.
    if (offset < 0 || static_cast<uint64>(offset) > item->size || (data == nullptr && length > 0))
        return B_BAD_VALUE;
    // For a resource of 10 bytes, offset 8 and length 5 copy 2 bytes. The shortened count is not
    // reported, so a caller who needs it must know the size.
    size_t count = min_c<uint64>(length, item->size - static_cast<uint64>(offset));
    memcpy(data, fSection.data() + item->offset + offset, count);
    return B_OK;
}

bool BResources::GetResourceInfo(int32 index, type_code *type, int32 *id, const char **name,
                                 size_t *size) const
{
    if (fStatus != B_OK || index < 0 || index >= CountResources())
        return false;
    // Goes by table position, so a duplicate that Find never reaches is still listed here.
    const Item &item = fItems[index];
    if (type != nullptr)
        *type = item.type;
    if (id != nullptr)
        *id = item.id;
    if (name != nullptr)
        *name = item.name.c_str();
    if (size != nullptr)
        *size = item.size;
    return true;
}
