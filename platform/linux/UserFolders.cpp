#include "platform/shared/UserFolders.h"

#include <cstdlib>

namespace platform {

std::string UserFolderPath(UserFolder folder, std::string* why) {
    // The XDG base directory of each: the variable, else its place under the home folder.
    const bool settings = folder == UserFolder::Settings;
    const char* variable = settings ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME";
    const char* underHome = settings ? "/.config" : "/.local/share";
    // As XDG's base directories have it: a relative variable is ignored.
    const char* base = std::getenv(variable);
    if (base && base[0] == '/') return base;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + underHome;
    if (why)
        *why = std::string("neither ") + variable + " nor HOME names an absolute folder: set one of them";
    return "";
}

} // namespace platform

namespace platform {

const char* LocalDataFolderName() { return "$XDG_DATA_HOME"; }
const char* LocalDataFolderFallback() { return "~/.local/share"; }

} // namespace platform
