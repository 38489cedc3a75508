#include "platform/shared/UserFolders.h"

#include "platform/shared/Windows.h"

namespace platform {

std::string UserFolderPath(UserFolder folder, std::string* why) {
    const bool settings = folder == UserFolder::Settings;
    // The shell's folders fit its path limit.
    char path[MAX_PATH];
    if (SHGetFolderPathA(nullptr, settings ? CSIDL_APPDATA : CSIDL_LOCAL_APPDATA, nullptr, 0, path) >= 0)
        return path;
    if (why)
        *why = std::string("Windows gives this user no ") + (settings ? "roaming" : "local") +
               " application data folder";
    return "";
}

} // namespace platform

namespace platform {

const char* LocalDataFolderName() { return "%LOCALAPPDATA%"; }
const char* LocalDataFolderFallback() { return ""; }

} // namespace platform
