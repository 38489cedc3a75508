#pragma once
// The user's own folders, which each system places its way: on Linux the XDG base directories,
// on Windows the shell's application data folders. Paths of any length the system takes.
#include <string>

namespace platform {

enum class UserFolder {
    Settings, // Linux: $XDG_CONFIG_HOME, else ~/.config; Windows: the roaming application data
    Data,     // Linux: $XDG_DATA_HOME, else ~/.local/share; Windows: the local application data
};

// The folder's path; empty when this user has none, with *why (when given) saying so in this
// system's terms: what to set on Linux, no word of environment variables on Windows.
std::string UserFolderPath(UserFolder folder, std::string* why = nullptr);

} // namespace platform

namespace platform {

// How this system's users name the local data folder, for help texts: "$XDG_DATA_HOME" or
// "%LOCALAPPDATA%".
const char* LocalDataFolderName();
// Where it is when that name is not set ("~/.local/share"); empty where it is always set.
const char* LocalDataFolderFallback();

} // namespace platform
