#include "platform/os/System.h"

#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>

namespace {
const LONGLONG kNanosecondsPerSecond = 1000000000LL;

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
    ssize_t length = readlink("/proc/self/exe", fileName, size - 1);
    if (length < 0) length = 0;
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
