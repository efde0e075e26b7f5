// The build's date and time, recorded by the compiler when this file is built. The about
// library's build rule rebuilds this file whenever the library itself is rebuilt.

#include "about/BuildStamp.h"

const char *BuildDate()
{
    return __DATE__;
}

const char *BuildTime()
{
    return __TIME__;
}
