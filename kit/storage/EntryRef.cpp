/*
 * Resolves and folds path text, and builds and compares the absolute paths that refs name.
 * normalize_path lets realpath handle as much of a path as exists and applies the lexical helpers
 * to the remainder. entry_ref::Path() repeats this on each call, so its answer follows the current
 * state of the file system.
 */
#include "kit/storage/EntryRef.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

std::vector<std::string> split_path(const std::string &path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts are dropped, so "/a//b/" yields "a" and "b"; ".." is kept for the caller to
    // apply.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Appends one element to an absolute folded path; ".." removes the last element, never "/".
void push_element(std::string &path, const std::string &element)
{
    if (element.empty() || element == ".")
        return;
    if (element == "..") {
        size_t slash = path.rfind('/');
        // "/a/b" is cut at index 2 to "/a"; for "/a" the cut starts at 1, which keeps the leading
        // slash.
        path.erase(slash == 0 || slash == std::string::npos ? 1 : slash);
        return;
    }
    if (path.empty() || path.back() != '/')
        path += '/';
    path += element;
}

std::string absolute(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return "/" + path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

namespace kit_private {

std::string fold_path(const std::string &path)
{
    std::string result = "/";
    for (const std::string &element : split_path(path))
        push_element(result, element);
    return result;
}

std::string normalize_path(const std::string &path)
{
    if (path.empty())
        return "";
    std::vector<std::string> parts = split_path(absolute(path));
    // The longest prefix that exists is resolved by the OS; the rest is folded lexically.
    for (size_t k = parts.size() + 1; k-- > 0;) {
        // k is the number of leading elements tried, from all of them down to none. If only "/a"
        // exists, "/a/x/y" fails at k = 3 and 2, resolves at 1, and then has "x" and "y" appended.
        std::string probe = "/";
        for (size_t i = 0; i < k; i++)
            probe += (i ? "/" : "") + parts[i];
        char resolved[PATH_MAX];
        if (realpath(probe.c_str(), resolved) == nullptr)
            continue;
        std::string result = resolved;
        for (size_t i = k; i < parts.size(); i++)
            push_element(result, parts[i]);
        return result;
    }
    // Reached only when not even "/" could be resolved.
    return fold_path(absolute(path));
}

}  // namespace kit_private

entry_ref::entry_ref(const char *folder, const char *leaf)
    : directory(folder ? folder : ""), name(leaf ? leaf : "")
{
}

status_t entry_ref::set_name(const char *leaf)
{
    if (leaf != nullptr && strchr(leaf, '/') != nullptr)
        return B_BAD_VALUE;
    name = leaf ? leaf : "";
    return B_OK;
}

std::string entry_ref::Path() const
{
    if (IsEmpty())
        return "";
    // An empty folder counts as the root, so a ref holding just the name "x" gives "/x".
    std::string path = kit_private::normalize_path(directory.empty() ? "/" : directory);
    // The leaf itself is not resolved: a ref to a symbolic link names the link.
    push_element(path, name);
    return path;
}

bool entry_ref::operator==(const entry_ref &other) const
{
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() && other.IsEmpty();
    // Identical text settles equality without touching the file system; otherwise both paths are
    // resolved, so different spellings of one folder still match.
    if (directory == other.directory && name == other.name)
        return true;
    return Path() == other.Path();
}
