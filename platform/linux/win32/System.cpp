#include "platform/linux/win32/System.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const LONGLONG kNanosecondsPerSecond = 1000000000LL;

// fsync of a file or folder by name; false when it cannot be opened or synced.
bool SyncToDisk(const char* path, int openFlags) {
    int descriptor = open(path, openFlags | O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    bool synced = fsync(descriptor) == 0;
    close(descriptor);
    return synced;
}

std::string FolderOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    return slash == path ? "/" : std::string(path, size_t(slash - path));
}

LONGLONG MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return LONGLONG(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}
} // namespace

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = kNanosecondsPerSecond;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    count->QuadPart = MonotonicNanoseconds();
    return TRUE;
}

DWORD timeGetTime() { return DWORD(MonotonicNanoseconds() / 1000000LL); }

void Sleep(DWORD milliseconds) {
    timespec wait{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

HMODULE GetModuleHandleA(const char*) {
    static int processModule;
    return reinterpret_cast<HMODULE>(&processModule);
}

DWORD GetModuleFileNameA(HMODULE, char* fileName, DWORD size) {
    if (!fileName || size == 0) return 0;
    // The kernel's link names the executable itself with every symbolic link on the way
    // resolved, so a program started through a link in bin finds the folder it is installed in.
    ssize_t length = readlink("/proc/self/exe", fileName, size);
    if (length < 0) length = 0;
    // As on Windows: a path that does not fit is cut, terminated, and reported as size.
    if (DWORD(length) >= size) {
        fileName[size - 1] = '\0';
        return size;
    }
    fileName[length] = '\0';
    return DWORD(length);
}

BOOL PathRemoveFileSpecA(char* path) {
    if (!path) return FALSE;
    char* slash = std::strrchr(path, '/');
    if (!slash) {
        if (!*path) return FALSE;
        *path = '\0';
        return TRUE;
    }
    // The root keeps its slash.
    if (slash == path) {
        if (!slash[1]) return FALSE;
        slash[1] = '\0';
    } else {
        *slash = '\0';
    }
    return TRUE;
}

BOOL SetCurrentDirectoryA(const char* path) { return path && chdir(path) == 0; }

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
    if (!buffer || size == 0 || !getcwd(buffer, size)) return 0;
    return DWORD(std::strlen(buffer));
}

int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }

BOOL MoveFileExA(const char* existingFileName, const char* newFileName, DWORD flags) {
    if (!existingFileName || !newFileName) return FALSE;
    struct stat target {};
    if (lstat(newFileName, &target) == 0) {
        // As on Windows, a read-only file is kept (rename would replace it), and so is a folder.
        if (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(target.st_mode) || access(newFileName, W_OK) != 0)
            return FALSE;
    } else if (errno != ENOENT) {
        return FALSE;
    }
    bool writeThrough = flags & MOVEFILE_WRITE_THROUGH;
    if (writeThrough && !SyncToDisk(existingFileName, 0)) return FALSE;
    if (rename(existingFileName, newFileName) != 0) return FALSE;
    if (writeThrough) SyncToDisk(FolderOf(newFileName).c_str(), O_DIRECTORY);
    return TRUE;
}
