#include "app/SettingsWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/shared/Windows.h"

namespace {

bool Fail(std::string* reason, const char* why) {
    if (reason) *reason = why;
    return false;
}

} // namespace

bool WriteSettingsFile(const char* fileName, bool fullScreen, bool useOpenGL, std::string* reason) {
    const std::string newFile = std::string(fileName) + ".new";
    FILE* file = std::fopen(newFile.c_str(), "w");
    if (!file) return Fail(reason, std::strerror(errno));

    // Buffered output fails at the latest when it is flushed.
    bool failed = std::fprintf(file, "[options]\n") < 0 ||
                  std::fprintf(file, "fullscreen=%d\n", fullScreen ? 1 : 0) < 0 ||
                  std::fprintf(file, "opengl=%d\n", useOpenGL ? 1 : 0) < 0 || std::fflush(file) != 0;
    int error = failed ? errno : 0;
    if (std::fclose(file) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (failed) {
        std::remove(newFile.c_str());
        return Fail(reason, std::strerror(error != 0 ? error : EIO));
    }

    if (!MoveFileExA(newFile.c_str(), fileName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::remove(newFile.c_str());
        return Fail(reason, "it cannot be replaced");
    }
    return true;
}
