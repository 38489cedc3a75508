#pragma once
// Everything of the operating system that the engine uses: the system's own headers on Windows,
// our stand-ins elsewhere. The one place that tells the two apart.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>
#include <shlobj.h>
#include <shlwapi.h>
namespace platform {
// The separator of the folders in the paths the system gives (GetModuleFileNameA).
constexpr char kDirectorySeparator = '\\';
} // namespace platform
#else
#include "platform/linux/win32/Display.h"
#include "platform/linux/win32/Keyboard.h"
#include "platform/linux/win32/MessageBox.h"
#include "platform/linux/win32/Messages.h"
#include "platform/linux/win32/System.h"
#include "platform/shared/Types.h"
#include "platform/linux/win32/Window.h"
namespace platform {
constexpr char kDirectorySeparator = '/';
} // namespace platform
#endif
// The program's boxes, on both systems.
#include "platform/shared/MessageBoxes.h"
