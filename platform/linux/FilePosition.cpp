/*
 * Wraps ftello and fseeko so file offsets stay 64-bit; the static_assert rejects builds with a
 * narrower off_t.
 */
#include "platform/shared/FilePosition.h"

#include <sys/types.h>

namespace platform {

static_assert(sizeof(off_t) == 8, "file positions need a 64-bit off_t");

std::int64_t FileTell(std::FILE* file) { return ftello(file); }

int FileSeek(std::FILE* file, std::int64_t offset, int origin) { return fseeko(file, off_t(offset), origin); }

} // namespace platform
