#pragma once
// BResources: the resources stored inside a program's file (see ResourceFormat.h), found by
// type code and id.
//
// SetTo reads and checks the whole resource section once; lookups then work on that copy, so a
// BResources keeps no descriptor open. A file without a resource section is valid and holds no
// resources (every lookup answers "absent"); a truncated or corrupt file, or one that is not an
// ELF file, answers B_BAD_DATA from SetTo and InitCheck, and every lookup answers absent. A
// BResources belongs to one thread at a time.

#include <sys/types.h>

#include <string>
#include <vector>

#include "kit/support/SupportDefs.h"

class BFile;

class BResources {
public:
    BResources();
    // clobber is accepted for compatibility and ignored: resources are read only.
    explicit BResources(const BFile *file, bool clobber = false);
    ~BResources();

    status_t SetTo(const BFile *file, bool clobber = false);
    // The resources of a file given by path.
    status_t SetTo(const char *path);
    // The resources of the running program (its file through /proc/self/exe).
    status_t SetToOwnProgram();
    void Unset();
    status_t InitCheck() const { return fStatus; }

    bool HasResource(type_code type, int32 id) const;
    // The resource's bytes (valid while this object lives and is not set to another file), its
    // size in *size; NULL when absent (then *size is 0).
    const void *LoadResource(type_code type, int32 id, size_t *size) const;
    // A copy of the resource's bytes made with malloc, which the caller frees; its size in
    // *size. NULL when absent (*size 0). With a null buffer request, only the size is wanted:
    // pass size and ignore the result after freeing it.
    void *FindResource(type_code type, int32 id, size_t *size) const;
    // Copies length bytes from offset (fewer at the end). B_ENTRY_NOT_FOUND when absent,
    // B_BAD_VALUE for an offset past the end or a null buffer.
    status_t ReadResource(type_code type, int32 id, void *data, off_t offset, size_t length) const;
    // The index-th resource (in section order): its type, id, name and size.
    bool GetResourceInfo(int32 index, type_code *type, int32 *id, const char **name,
                         size_t *size) const;
    int32 CountResources() const { return static_cast<int32>(fItems.size()); }

private:
    struct Item {
        type_code type;
        int32 id;
        std::string name;
        uint64 offset;  // in fSection
        uint64 size;
    };
    const Item *Find(type_code type, int32 id) const;
    status_t ReadFrom(int fd);

    std::vector<char> fSection;
    std::vector<Item> fItems;
    status_t fStatus = B_NO_INIT;
};
