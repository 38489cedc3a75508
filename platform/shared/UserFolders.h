#pragma once
// The user's folder for a program's local data (what SHGetFolderPath calls CSIDL_LOCAL_APPDATA),
// named the way this system's users know it, for help texts and messages.

namespace platform {

// How users name the folder: "$XDG_DATA_HOME" or "%LOCALAPPDATA%".
const char* LocalDataFolderName();
// Where it is when that name is not set ("~/.local/share"); empty when it is always set.
const char* LocalDataFolderFallback();
// What to set when the folder cannot be found: "HOME or XDG_DATA_HOME" or "LOCALAPPDATA".
const char* LocalDataFolderSetting();

} // namespace platform
