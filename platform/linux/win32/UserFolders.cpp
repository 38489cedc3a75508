#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "platform/linux/win32/System.h"

namespace {
const HRESULT kFolderFailed = HRESULT(0x80004005u);
const size_t kPathLimit = 260;

// Makes every missing folder of path, as the shell does for a folder it was asked to create.
bool MakeFolders(const char* path) {
    char partial[kPathLimit];
    std::strcpy(partial, path);
    for (char* slash = std::strchr(partial + 1, '/');; slash = std::strchr(slash + 1, '/')) {
        if (slash) *slash = '\0';
        if (mkdir(partial, 0700) != 0 && errno != EEXIST) return false;
        if (!slash) break;
        *slash = '/';
    }
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, char* path) {
    if (!path) return kFolderFailed;
    path[0] = '\0';
    // The XDG base directory of each: the variable, else its place under the home folder.
    const char *variable, *underHome;
    switch (folder & ~CSIDL_FLAG_CREATE) {
    case CSIDL_APPDATA:
        variable = "XDG_CONFIG_HOME", underHome = ".config";
        break;
    case CSIDL_LOCAL_APPDATA:
        variable = "XDG_DATA_HOME", underHome = ".local/share";
        break;
    default:
        return kFolderFailed;
    }

    // As XDG's base directories have it: a relative variable is ignored.
    const char* base = std::getenv(variable);
    const char* home = std::getenv("HOME");
    int length = -1;
    if (base && base[0] == '/')
        length = std::snprintf(path, kPathLimit, "%s", base);
    else if (home && home[0] == '/')
        length = std::snprintf(path, kPathLimit, "%s/%s", home, underHome);
    if (length < 0 || size_t(length) >= kPathLimit || ((folder & CSIDL_FLAG_CREATE) && !MakeFolders(path))) {
        path[0] = '\0';
        return kFolderFailed;
    }
    return 0;
}

BOOL CreateDirectoryA(const char* path, void*) {
    return path && mkdir(path, 0777) == 0;
}
