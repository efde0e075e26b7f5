#pragma once
// The layout of a program's resources inside its ELF file.
//
// The build (ondle_resources in cmake/Resources.cmake) adds a section named ".ondle.rsrc" to the
// executable. The section is not loaded into memory; the program reads it from its own file
// through the ELF section headers. Every number is little-endian; offsets count from the start
// of the section.
//
//   offset  size  field
//   0       8     magic "ONDLRSRC"
//   8       4     version, 1
//   12      4     count N of resources
//   16      32*N  entries:
//                   +0  4  type code (the four-character code as a number, 'TOKE' = 0x544F4B45)
//                   +4  4  id (signed)
//                   +8  4  name offset
//                   +12 4  name length in bytes (the name has no NUL)
//                   +16 8  data offset
//                   +24 8  data size
//   ...           names and data, each 8-byte aligned
//
// A reader accepts the section only when the magic and version match, N is at most
// kMaxResourceCount, the entry table lies inside the section, and every name and data range lies
// inside it too; anything else is a corrupt file. Two entries with the same type and id make the
// first one win.

#include "kit/support/SupportDefs.h"

namespace kit_private {

inline constexpr char kResourceSectionName[] = ".ondle.rsrc";
inline constexpr char kResourceMagic[8] = {'O', 'N', 'D', 'L', 'R', 'S', 'R', 'C'};
inline constexpr uint32 kResourceVersion = 1;
inline constexpr size_t kResourceHeaderSize = 16;
inline constexpr size_t kResourceEntrySize = 32;
inline constexpr uint32 kMaxResourceCount = 4096;
// A larger section is refused rather than read into memory.
inline constexpr uint64 kMaxResourceSectionSize = 256ull << 20;

}  // namespace kit_private
