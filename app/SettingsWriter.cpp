#include "app/SettingsWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/Windows.h"

namespace {

bool Complain(const char* fileName, const char* reason) {
    std::fprintf(stderr, "Quorrel could not write %s (%s); the settings file is left as it was.\n", fileName,
                 reason);
    return false;
}

} // namespace

bool WriteSettings(const char* fileName, bool fullScreen, bool useOpenGL) {
    const std::string newFile = std::string(fileName) + ".new";
    FILE* file = std::fopen(newFile.c_str(), "w");
    if (!file) return Complain(fileName, std::strerror(errno));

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
        return Complain(fileName, std::strerror(error != 0 ? error : EIO));
    }

    if (!MoveFileExA(newFile.c_str(), fileName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::remove(newFile.c_str());
        return Complain(fileName, "it cannot be replaced");
    }
    return true;
}
