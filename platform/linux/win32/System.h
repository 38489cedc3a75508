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

// The user's own folders, as the Windows shell names them.
typedef LONG HRESULT;
typedef void* HANDLE;
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_FLAG_CREATE 0x8000
// The user's folder (at most 259 characters and the terminator) for application settings,
// CSIDL_APPDATA: $XDG_CONFIG_HOME, or ~/.config without it; for application data kept on this
// machine, CSIDL_LOCAL_APPDATA: $XDG_DATA_HOME, or ~/.local/share without it. With
// CSIDL_FLAG_CREATE in folder, the folder is made when it is missing. Negative when there is none.
HRESULT SHGetFolderPathA(HWND window, int folder, HANDLE token, DWORD flags, char* path);
// Makes one folder; FALSE when it could not be made, also when it already exists.
BOOL CreateDirectoryA(const char* path, void* security);
