/*
 * Makes a uniquely named folder that lives as long as its object, and reads and writes whole files
 * in binary.
 */
#include "tests/support/TempDir.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir(const char *base)
{
    // Only a null base turns to the environment; an empty base or variable falls through to /tmp.
    if (base == nullptr)
        base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                          "/ondle-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    char resolved[PATH_MAX];
    fPath = realpath(pattern.c_str(), resolved) != nullptr ? resolved : pattern;
}

TempDir::~TempDir()
{
    // The forms that take an error code do not throw for file system errors, which matters in a
    // destructor. Permissions are added on the top folder only.
    std::error_code ignored;
    std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(fPath, ignored);
}

std::string TempDir::Write(const std::string &leaf, const std::string &bytes) const
{
    std::string path = Path(leaf);
    WriteFile(path, bytes);
    return path;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open leaves the stream failed as well, so this one test covers opening and writing.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}
