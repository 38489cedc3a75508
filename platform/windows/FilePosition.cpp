#include "platform/shared/FilePosition.h"

namespace platform {

std::int64_t FileTell(std::FILE* file) { return _ftelli64(file); }

int FileSeek(std::FILE* file, std::int64_t offset, int origin) { return _fseeki64(file, offset, origin); }

} // namespace platform
