#include "app/SettingsLocation.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/KIniFile.h"
#include "app/SettingsWriter.h"
#include "platform/shared/UserFolders.h"
#include "platform/shared/Windows.h"

namespace {

const char kSettingsName[] = "options.ini";

bool Complain(const std::string& what) {
    std::fprintf(stderr, "Quorrel could not write %s; the settings file is left as it was.\n", what.c_str());
    return false;
}

} // namespace

std::string UserSettingsPath(bool createFolder, std::string* why) {
    const std::string base = platform::UserFolderPath(platform::UserFolder::Settings, why);
    if (base.empty()) return "";
    const std::string folder = base + platform::kDirectorySeparator + "quorrel";
    if (createFolder) {
        // Already there is fine; a folder that cannot be made shows when the file does not open.
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    return folder + platform::kDirectorySeparator + kSettingsName;
}

bool HoldsSettings(const std::string& path) {
    KIniFile ini;
    if (!ini.Load(path.c_str())) return false;
    char value[8];
    const bool holds = ini.GetString("options", "fullscreen", value, sizeof value) ||
                       ini.GetString("options", "opengl", value, sizeof value);
    ini.Free();
    return holds;
}

std::string SettingsFileToRead() {
    const std::string user = UserSettingsPath(false);
    if (!user.empty() && HoldsSettings(user)) return user;
    return kSettingsName;
}

bool WriteSettings(bool fullScreen, bool useOpenGL) {
    std::string reason;
    const std::string read = SettingsFileToRead();
    if (read != kSettingsName) {
        if (WriteSettingsFile(read.c_str(), fullScreen, useOpenGL, &reason)) return true;
        return Complain(read + " (" + reason + ")");
    }
    if (WriteSettingsFile(kSettingsName, fullScreen, useOpenGL, &reason)) return true;
    // The program's folder refused: the user's own copy takes the settings from now on.
    std::string userReason;
    const std::string user = UserSettingsPath(true, &userReason);
    if (!user.empty() && WriteSettingsFile(user.c_str(), fullScreen, useOpenGL, &userReason)) {
        std::fprintf(stderr, "Quorrel could not write %s (%s); the settings are kept in %s instead.\n",
                     kSettingsName, reason.c_str(), user.c_str());
        return true;
    }
    return Complain(std::string(kSettingsName) + " (" + reason + ") nor " +
                    (user.empty() ? "a user's copy" : user) + " (" + userReason + ")");
}
