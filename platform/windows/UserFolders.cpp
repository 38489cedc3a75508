#include "platform/shared/UserFolders.h"

namespace platform {

const char* LocalDataFolderName() { return "%LOCALAPPDATA%"; }
const char* LocalDataFolderFallback() { return ""; }
const char* LocalDataFolderSetting() { return "LOCALAPPDATA"; }

} // namespace platform
