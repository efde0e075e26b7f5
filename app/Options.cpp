/*
 * Turns the command line into a list of things to open and an action, in one pass from left to
 * right. Each name goes into files and opens at the same index, and a "+LINE" waits until the next
 * name takes it. Help, version and an unknown option end the pass at once, while checks that need
 * the whole line come after the loop. The file system is asked only whether a name exists; nothing
 * is opened here.
 */
#include "app/Options.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>

namespace {

// A run of decimal digits (at least one) as a positive line number; false for anything else
// or for a number too large to be a line.
bool ParseLine(const char *text, size_t n, int32 *line)
{
    if (n == 0)
        return false;
    // The limit is checked after each digit, so value is at most INT32_MAX before the next
    // multiplication and can't overflow 64 bits, however long the run.
    int64 value = 0;
    for (size_t i = 0; i < n; i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            return false;
    }
    if (value == 0)
        return false;
    *line = static_cast<int32>(value);
    return true;
}

// Since lstat doesn't follow links, a dangling link counts as existing and its name is kept whole.
bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool SplitLineSuffix(const std::string &text, std::string *name, int32 *line)
{
    std::string rest = text;
    if (!rest.empty() && rest.back() == ':')
        rest.pop_back();
    // Up to two numbers at the end: LINE, or LINE:COLUMN.
    size_t last = rest.rfind(':');
    if (last == std::string::npos || last == 0)
        return false;
    int32 number = 0;
    if (!ParseLine(rest.c_str() + last + 1, rest.size() - last - 1, &number))
        return false;
    size_t before = rest.rfind(':', last - 1);
    int32 first = 0;
    if (before != std::string::npos && before > 0 &&
        ParseLine(rest.c_str() + before + 1, last - before - 1, &first)) {
        *name = rest.substr(0, before);
        *line = first;
        return true;
    }
    *name = rest.substr(0, last);
    *line = number;
    return true;
}

OndleOptions ParseOndleOptions(int argc, const char *const *argv)
{
    OndleOptions options;
    bool optionsEnd = false;
    int32 pendingLine = 0;
    const char *pendingArg = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i] != nullptr ? argv[i] : "";
        // ParseLine leaves pendingLine alone when it fails, so "+0" or "+x" falls through and is
        // taken as a file name. Of two such arguments in a row, the later wins.
        if (!optionsEnd && arg[0] == '+' && ParseLine(arg + 1, strlen(arg + 1), &pendingLine)) {
            pendingArg = arg;
            continue;
        }
        if (optionsEnd || arg[0] != '-' || strcmp(arg, "-") == 0) {
            OndleOpen open;
            open.path = arg;
            if (!optionsEnd && strcmp(arg, "-") == 0) {
                open.standardInput = true;
            } else if (!Exists(open.path)) {
                std::string name;
                int32 line = 0;
                if (SplitLineSuffix(open.path, &name, &line)) {
                    open.path = name;
                    open.line = line;
                }
            }
            // A "+LINE" overrides a line from the suffix: "+3 a.c:12" opens "a.c" at 3 when no
            // entry is named "a.c:12".
            if (pendingLine > 0) {
                open.line = pendingLine;
                pendingLine = 0;
                pendingArg = nullptr;
            }
            options.files.push_back(open.path);
            options.opens.push_back(open);
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            optionsEnd = true;
        } else if (strcmp(arg, "--remote") == 0) {
            options.remote = true;
        } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            options.action = OndleOptions::kHelp;
            return options;
        } else if (strcmp(arg, "--version") == 0) {
            options.action = OndleOptions::kVersion;
            return options;
        } else {
            options.action = OndleOptions::kError;
            options.error = std::string("unknown option '") + arg + "'";
            return options;
        }
    }
    // Still set here means that no name came after the "+LINE" to clear it.
    if (pendingArg != nullptr) {
        options.action = OndleOptions::kError;
        options.error = std::string("'") + pendingArg + "' is not followed by a file";
    } else if (options.remote) {
        for (const OndleOpen &open : options.opens) {
            if (open.standardInput) {
                options.action = OndleOptions::kError;
                options.error = "--remote hands over files; standard input ('-') is not one";
            }
        }
    }
    return options;
}

const char *OndleUsage()
{
    return "Usage: ondle [--help] [--version] [--remote] [--] [[+LINE] FILE[:LINE]]... [-]\n"
           "Opens each FILE in the Ondle editor; the first is shown in a window, the others\n"
           "are in its Doc List menu. With no FILE, one window opens on a new shell document.\n"
           "  FILE:LINE     open FILE at LINE (FILE:LINE:COLUMN too, as compilers write it)\n"
           "  +LINE FILE    open FILE at LINE\n"
           "  -             read standard input into a new document\n"
           "  --remote      hand the files to the newest running Ondle and exit; start one\n"
           "                when none runs\n"
           "  -h, --help    show this text and exit\n"
           "  --version     show the version and exit\n"
           "  --            the arguments after it are files, even when they start with '-'\n";
}

const char *OndleVersion()
{
    return "ondle 1.0";
}
