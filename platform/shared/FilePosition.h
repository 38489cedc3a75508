#pragma once
// Positions in open files as 64-bit numbers on every system: a long, which the standard's
// ftell and fseek use, has only 32 bits on 64-bit Windows.
#include <cstdint>
#include <cstdio>

namespace platform {

// The position of the file, or -1 when the system cannot tell it.
std::int64_t FileTell(std::FILE* file);
// fseek with a 64-bit offset (origin SEEK_SET, SEEK_CUR or SEEK_END): 0 when it moved.
int FileSeek(std::FILE* file, std::int64_t offset, int origin);

} // namespace platform
