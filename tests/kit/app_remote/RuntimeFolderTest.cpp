// The runtime folder of the sockets: created private, and never a folder another user could
// have prepared or redirected.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "kit/app/RemoteSocket.h"
#include "support/PeerProcess.h"

namespace {

// Uses lstat, so a link reports its own mode and not that of its target. The mask keeps the set-id
// and sticky bits as well, so a comparison with 0700 also fails if one of those is set. A path
// that can't be examined gives 0, which fails it too.
mode_t mode_of(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(RuntimeFolderTest, PrivateFolderOrNone)
{
    // The name below the temporary base carries the effective user id, such as "ondle-1000" for
    // user 1000. Below the runtime base the name is plain "ondle".
    const std::string tmpLeaf = "ondle-" + std::to_string(geteuid());
    struct Case {
        const char *what;
        // Prepares the two bases (the runtime one, the temporary one); answers XDG_RUNTIME_DIR.
        std::function<std::string(const ScratchDir &run, const ScratchDir &tmp)> prepare;
        status_t status;
        const char *where;  // "run" or "tmp": the base the folder must be under
    } cases[] = {
        {"the runtime folder", [](const ScratchDir &run, const ScratchDir &) { return run.Path(); },
         B_OK, "run"},
        {"no runtime folder", [](const ScratchDir &, const ScratchDir &) { return std::string(); },
         B_OK, "tmp"},
        {"a relative runtime folder", [](const ScratchDir &, const ScratchDir &) { return std::string("run"); },
         B_OK, "tmp"},
        {"a runtime folder others may enter",
         [](const ScratchDir &run, const ScratchDir &) {
             // A ScratchDir starts with mode 0700, so the wider mode is the sole difference from
             // the first case, and it must be enough to move the folder to the temporary base.
             chmod(run.Path().c_str(), 0755);
             return run.Path();
         },
         B_OK, "tmp"},
        {"the runtime ondle folder is a link",
         [](const ScratchDir &run, const ScratchDir &tmp) {
             // The link leads to a private folder of the same user, so the refusal can come from
             // nothing but the link itself.
             mkdir((tmp / "elsewhere").c_str(), 0700);
             symlink((tmp / "elsewhere").c_str(), (run / "ondle").c_str());
             return run.Path();
         },
         B_OK, "tmp"},
        {"our folder with loose permissions is tightened",
         [tmpLeaf](const ScratchDir &, const ScratchDir &tmp) {
             mkdir((tmp / tmpLeaf).c_str(), 0700);
             // The umask filters the mode given to mkdir but not the one given to chmod, so the
             // loose mode is exactly 0777 before the call.
             chmod((tmp / tmpLeaf).c_str(), 0777);
             return std::string();
         },
         B_OK, "tmp"},
        {"the temporary folder is a link",
         [tmpLeaf](const ScratchDir &run, const ScratchDir &tmp) {
             // The target is again private and our own. The temporary base is the last choice, so
             // this case ends in an error where a bad runtime folder led to a fallback.
             symlink(run.Path().c_str(), (tmp / tmpLeaf).c_str());
             return std::string();
         },
         B_PERMISSION_DENIED, nullptr},
        {"the temporary folder is a file",
         [tmpLeaf](const ScratchDir &, const ScratchDir &tmp) {
             std::ofstream(tmp / tmpLeaf) << "x";
             return std::string();
         },
         B_NOT_A_DIRECTORY, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // New folders for each case, so nothing prepared by one is seen by the next. They are
        // declared before the ScopedEnv objects and so outlive them: the variables are restored
        // before the folders are removed.
        ScratchDir run, tmp;
        std::string runtime = c.prepare(run, tmp);
        ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.empty() ? nullptr : runtime.c_str());
        ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
        // A marker value: a failing call must leave the caller's string alone.
        std::string folder = "unchanged";
        EXPECT_EQ(kit_private::remote_runtime_folder(&folder), c.status);
        if (c.where == nullptr) {
            EXPECT_EQ(folder, "unchanged");
            continue;
        }
        std::string expected = std::string(c.where) == "run" ? run / "ondle" : tmp / tmpLeaf;
        EXPECT_EQ(folder, expected);
        EXPECT_EQ(mode_of(folder), 0700u) << std::oct << mode_of(folder);
        struct stat st;
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
    }
}

TEST(RuntimeFolderTest, AnotherUsersFolderIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the super-user to give a folder to another user";
    ScratchDir tmp;
    // Run as user 0, this is "ondle-0", the very name the lookup would choose. Name, type and mode
    // are all right, which leaves the owner as the reason for the refusal.
    std::string folder = tmp / ("ondle-" + std::to_string(geteuid()));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
    std::string found;
    EXPECT_EQ(kit_private::remote_runtime_folder(&found), B_PERMISSION_DENIED);
}

TEST(RuntimeFolderTest, SocketNamesStayShortAndDistinct)
{
    struct Case {
        const char *signature;
        const char *stem;  // null: only length and distinctness are checked
    } cases[] = {
        {"application/x-vnd.mivo-ONDLE", "application%2fx-vnd.mivo-ondle"},
        {"Application/X-VND.mivo-ondle", "application%2fx-vnd.mivo-ondle"},
        {"application/x y", "application%2fx%20y"},
        {"application/../../etc", "application%2f..%2f..%2fetc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kit_private::remote_socket_stem(c.signature), c.stem);
    // The two signatures have 218 and 219 characters and differ in the last one alone. Cutting
    // them to 48 characters would give equal stems, so the short stem has to depend on the whole
    // signature.
    std::string a = "application/x-vnd." + std::string(200, 'a');
    std::string b = a + "b";
    std::string stemA = kit_private::remote_socket_stem(a.c_str());
    EXPECT_LE(stemA.size(), 48u);
    EXPECT_NE(stemA, kit_private::remote_socket_stem(b.c_str()));
    EXPECT_EQ(stemA.find('/'), std::string::npos);
}

}  // namespace
