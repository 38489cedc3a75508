#include "app/SettingsLocation.h"

#include <cstdio>

#include "platform/os/Windows.h"

namespace {

const char kSettingsName[] = "options.ini";
const int kFolderLimit = 260;

bool Readable(const char* path) {
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    std::fclose(file);
    return true;
}

bool WriteSettingsTo(const char* path, bool fullScreen, bool useOpenGL) {
    FILE* file = std::fopen(path, "w");
    if (!file) return false;
    std::fprintf(file, "[options]\n");
    std::fprintf(file, "fullscreen=%d\n", fullScreen ? 1 : 0);
    std::fprintf(file, "opengl=%d\n", useOpenGL ? 1 : 0);
    return std::fclose(file) == 0;
}

} // namespace

bool GetUserSettingsPath(char* path, int size, bool createFolder) {
    if (!path || size <= 0) return false;
    path[0] = '\0';
    char folder[kFolderLimit];
    int which = CSIDL_APPDATA | (createFolder ? CSIDL_FLAG_CREATE : 0);
    if (SHGetFolderPathA(nullptr, which, nullptr, 0, folder) < 0) return false;

    int length = std::snprintf(path, size, "%s/quorrel", folder);
    if (length < 0 || length >= size) return (path[0] = '\0', false);
    // Already there is fine; a folder that cannot be made shows when the file does not open.
    if (createFolder) CreateDirectoryA(path, nullptr);
    length = std::snprintf(path, size, "%s/quorrel/%s", folder, kSettingsName);
    if (length < 0 || length >= size) return (path[0] = '\0', false);
    return true;
}

const char* SettingsFileToRead(char* buffer, int size) {
    if (GetUserSettingsPath(buffer, size, false) && Readable(buffer)) return buffer;
    return kSettingsName;
}

bool WriteSettings(bool fullScreen, bool useOpenGL) {
    char user[kFolderLimit + 32];
    if (GetUserSettingsPath(user, sizeof user, false) && Readable(user))
        return WriteSettingsTo(user, fullScreen, useOpenGL);
    if (WriteSettingsTo(kSettingsName, fullScreen, useOpenGL)) return true;
    return GetUserSettingsPath(user, sizeof user, true) && WriteSettingsTo(user, fullScreen, useOpenGL);
}
