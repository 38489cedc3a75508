#include "app/SettingsWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/shared/Windows.h"

namespace {

bool Fail(std::string* reason, const char* why) {
    if (reason) *reason = why;
    return false;
}

// The file a settings file really is: a symbolic link (to a dotfiles folder, to a shared copy)
// followed to its final target, so that the link stays and its target gets the settings.
std::string FinalTarget(const char* fileName) {
    std::filesystem::path path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error)) break;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.string();
}

} // namespace

bool WriteSettingsFile(const char* linkOrFile, bool fullScreen, bool useOpenGL, std::string* reason) {
    const std::string target = FinalTarget(linkOrFile);
    const char* fileName = target.c_str();
    const std::string newFile = target + ".new";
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
