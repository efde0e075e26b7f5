/*
 * Holds one absolute path as text and cuts the leaf or the parent out of it on request. The
 * setters start with Unset, so a refused argument leaves the object empty with the error in
 * fStatus, which the accessors check before using fPath. GetParent and Append build new text and
 * pass it back through SetTo.
 */
#include "kit/storage/Path.h"

#include <cstring>

#include "kit/storage/Entry.h"

namespace {

std::string absolute_folded(const std::string &path, bool normalize)
{
    if (normalize)
        return kit_private::normalize_path(path);
    if (!path.empty() && path[0] == '/')
        return kit_private::fold_path(path);
    // Relative: resolve the working directory itself, fold the rest.
    return kit_private::fold_path(kit_private::normalize_path(".") + "/" + path);
}

}  // namespace

BPath::BPath() = default;

BPath::BPath(const char *path, const char *leaf, bool normalize)
{
    SetTo(path, leaf, normalize);
}

BPath::BPath(const entry_ref *ref)
{
    SetTo(ref);
}

BPath::BPath(const BEntry *entry)
{
    SetTo(entry);
}

BPath::~BPath() = default;

void BPath::Unset()
{
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BPath::SetTo(const char *path, const char *leaf, bool normalize)
{
    Unset();
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;
    if (leaf != nullptr && leaf[0] == '/')
        return fStatus = B_BAD_VALUE;
    std::string text = path;
    if (leaf != nullptr && leaf[0] != '\0')
        text += std::string("/") + leaf;
    // The leaf is joined before folding, so its ".." elements can climb out of path: "/a/b" with
    // "../c" becomes "/a/c".
    fPath = absolute_folded(text, normalize);
    return fStatus = B_OK;
}

status_t BPath::SetTo(const entry_ref *ref)
{
    Unset();
    if (ref == nullptr || ref->IsEmpty())
        return fStatus = B_BAD_VALUE;
    fPath = ref->Path();
    return fStatus = B_OK;
}

status_t BPath::SetTo(const BEntry *entry)
{
    Unset();
    if (entry == nullptr)
        return fStatus = B_BAD_VALUE;
    entry_ref ref;
    status_t status = entry->GetRef(&ref);
    if (status != B_OK)
        return fStatus = status;
    return SetTo(&ref);
}

const char *BPath::Path() const
{
    return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char *BPath::Leaf() const
{
    if (fStatus != B_OK)
        return nullptr;
    // "/a/b" has its last slash at 2, so the leaf starts at 3; for "/" the pointer lands on the
    // closing NUL.
    return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath *parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        return B_ENTRY_NOT_FOUND;
    size_t slash = fPath.rfind('/');
    // For "/a" the slash is at 0 and the cut text would be empty, which SetTo refuses, hence "/".
    // The text is a copy, so parent may be this very object.
    return parent->SetTo(slash == 0 ? "/" : fPath.substr(0, slash).c_str());
}

status_t BPath::Append(const char *path, bool normalize)
{
    if (fStatus != B_OK)
        return fStatus;
    // Refused before SetTo runs, so the present path survives; SetTo would clear it first, and
    // would take null as "no leaf".
    if (path == nullptr || path[0] == '/')
        return B_BAD_VALUE;
    std::string base = fPath;  // SetTo clears fPath first
    return SetTo(base.c_str(), path, normalize);
}

bool BPath::operator==(const BPath &other) const
{
    return fStatus == other.fStatus && fPath == other.fPath;
}

bool BPath::operator==(const char *path) const
{
    return path != nullptr && fStatus == B_OK && fPath == path;
}
