/*
 * Asks fc-list for matching font files; one line of output means yes, and none, even from a
 * missing tool, means no.
 */
#include "tests/support/FontInstalled.h"

#include <cstdio>
#include <string>

bool FontInstalled(const char *charset)
{
    std::string command = std::string("fc-list ':charset=") + charset + "' file 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char line[512];
    bool any = fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    return any;
}
