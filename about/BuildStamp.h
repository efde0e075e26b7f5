#pragma once
// When this program was built: the date and the time of day, as the compiler saw them.

const char *BuildDate();
const char *BuildTime();
