#pragma once
// Forward declarations of the kernel layer: it has only functions and plain ids (see OS.h).
#include "kit/base/BaseDefs.h"
