#pragma once
// A fresh folder under the temporary directory, removed with everything in it at the end (its
// permissions are opened up first, so a test may leave a folder it made unreadable), and the
// small file helpers the tests use with it.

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
    // A path below the folder.
    std::string Path(const std::string &leaf) const { return fPath + "/" + leaf; }
    std::string operator/(const std::string &leaf) const { return Path(leaf); }
    // Writes a file below the folder and answers its path.
    std::string Write(const std::string &leaf, const std::string &bytes) const;

private:
    std::string fPath;
};

// The whole contents of a file ("" when it cannot be read).
std::string ReadFile(const std::string &path);
// Writes the bytes as the whole file; throws when that fails.
void WriteFile(const std::string &path, const std::string &bytes);
