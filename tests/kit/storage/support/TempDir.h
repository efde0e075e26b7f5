#pragma once
// A fresh folder under the temporary directory, removed with everything in it at the end.

#include <string>

class TempDir {
public:
    // Under base when given, else under $TMPDIR or /tmp.
    explicit TempDir(const char *base = nullptr);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The folder, with its symbolic links resolved.
    const std::string &Path() const { return fPath; }
    std::string operator/(const std::string &leaf) const { return fPath + "/" + leaf; }
    // Writes a file below the folder and answers its path.
    std::string Write(const std::string &leaf, const std::string &bytes) const;

private:
    std::string fPath;
};

// The whole contents of a file ("" when it cannot be read).
std::string read_file(const std::string &path);
