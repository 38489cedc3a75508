#include "app/SettingsLocation.h"

#include <cstdio>
#include <string>

#include "app/SettingsWriter.h"
#include "platform/shared/Windows.h"

namespace {

const char kSettingsName[] = "options.ini";
const int kFolderLimit = 260;

bool Readable(const char* path) {
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    std::fclose(file);
    return true;
}

bool Complain(const char* path, const std::string& reason) {
    std::fprintf(stderr, "Quorrel could not write %s (%s); the settings file is left as it was.\n", path,
                 reason.c_str());
    return false;
}

} // namespace

bool GetUserSettingsPath(char* path, int size, bool createFolder) {
    if (!path || size <= 0) return false;
    path[0] = '\0';
    char folder[kFolderLimit];
    int which = CSIDL_APPDATA | (createFolder ? CSIDL_FLAG_CREATE : 0);
    if (SHGetFolderPathA(nullptr, which, nullptr, 0, folder) < 0) return false;

    const char separator = platform::kDirectorySeparator;
    int length = std::snprintf(path, size, "%s%cquorrel", folder, separator);
    if (length < 0 || length >= size) return (path[0] = '\0', false);
    // Already there is fine; a folder that cannot be made shows when the file does not open.
    if (createFolder) CreateDirectoryA(path, nullptr);
    length = std::snprintf(path, size, "%s%cquorrel%c%s", folder, separator, separator, kSettingsName);
    if (length < 0 || length >= size) return (path[0] = '\0', false);
    return true;
}

const char* SettingsFileToRead(char* buffer, int size) {
    if (GetUserSettingsPath(buffer, size, false) && Readable(buffer)) return buffer;
    return kSettingsName;
}

bool WriteSettings(bool fullScreen, bool useOpenGL) {
    char user[kFolderLimit + 32];
    std::string reason;
    if (GetUserSettingsPath(user, sizeof user, false) && Readable(user)) {
        if (WriteSettingsFile(user, fullScreen, useOpenGL, &reason)) return true;
        return Complain(user, reason);
    }
    if (WriteSettingsFile(kSettingsName, fullScreen, useOpenGL, &reason)) return true;
    // The program's folder refused: the user's own copy takes the settings from now on.
    if (GetUserSettingsPath(user, sizeof user, true) && WriteSettingsFile(user, fullScreen, useOpenGL, nullptr)) {
        std::fprintf(stderr, "Quorrel could not write %s (%s); the settings are kept in %s instead.\n",
                     kSettingsName, reason.c_str(), user);
        return true;
    }
    return Complain(kSettingsName, reason);
}
