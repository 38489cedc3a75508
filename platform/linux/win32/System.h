#pragma once
// Kernel services: clock, sleep, module path, working directory.
#include "platform/shared/Types.h"

// The performance counter: a monotonic count since an arbitrary origin (the machine's start).
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
// Milliseconds since the machine started, wrapping at 2^32.
DWORD timeGetTime();

void Sleep(DWORD milliseconds);

HMODULE GetModuleHandleA(const char* moduleName);
// Full path of the running executable, always terminated; returns its length, or size when it
// did not fit and was cut.
DWORD GetModuleFileNameA(HMODULE module, char* fileName, DWORD size);
// Drops the last path component in place; TRUE when something was removed.
BOOL PathRemoveFileSpecA(char* path);
BOOL SetCurrentDirectoryA(const char* path);
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
int _stricmp(const char* a, const char* b);

const DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
const DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;
// Renames a file in one step. An existing file is replaced only with MOVEFILE_REPLACE_EXISTING,
// and never when it is read-only or a folder. With MOVEFILE_WRITE_THROUGH the content and the
// new name are on the disk before it returns.
BOOL MoveFileExA(const char* existingFileName, const char* newFileName, DWORD flags);

// The result and handle types of the system's calls.
typedef LONG HRESULT;
typedef void* HANDLE;
