#include "platform/shared/UserFolders.h"

namespace platform {

const char* LocalDataFolderName() { return "$XDG_DATA_HOME"; }
const char* LocalDataFolderFallback() { return "~/.local/share"; }
const char* LocalDataFolderSetting() { return "HOME or XDG_DATA_HOME"; }

} // namespace platform
