// The command line of the program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// Each row gives the arguments after the program name and what ParseOndleOptions must make of
// them. Help, version or an unknown option ends the scan: files named before it are kept, later
// ones are not, so "--version a.c" yields no files. After "--" even "--help" is a file, and a lone
// "-" is one too.
TEST(Options, FilesOptionsAndErrors)
{
    struct Case {
        std::vector<const char *> args;
        OndleOptions::Action action;
        std::vector<std::string> files;
    } cases[] = {
        {{}, OndleOptions::kRun, {}},
        {{"a.c", "b.h"}, OndleOptions::kRun, {"a.c", "b.h"}},
        {{"--help"}, OndleOptions::kHelp, {}},
        {{"a.c", "-h"}, OndleOptions::kHelp, {"a.c"}},
        {{"--version", "a.c"}, OndleOptions::kVersion, {}},
        {{"--", "-odd", "--help"}, OndleOptions::kRun, {"-odd", "--help"}},
        {{"-"}, OndleOptions::kRun, {"-"}},
        {{"--frobnicate"}, OndleOptions::kError, {}},
        {{"a.c", "-x"}, OndleOptions::kError, {"a.c"}},
    };
    for (const Case &c : cases) {
        std::vector<const char *> argv = {"ondle"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string all;
        for (const char *a : c.args)
            all += std::string(a) + " ";
        SCOPED_TRACE(all);
        OndleOptions options = ParseOndleOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.action, c.action);
        EXPECT_EQ(options.files, c.files);
        if (c.action == OndleOptions::kError) {
            // The message must name the offending argument, so error rows need it last.
            EXPECT_NE(options.error.find(c.args.back()), std::string::npos);
        }
    }
}

}  // namespace
