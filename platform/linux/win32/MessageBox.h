#pragma once
// Modal message boxes, as the system shows them. The program goes through
// platform::ShowMessageBox, which also copies the text to standard error.
#include "platform/shared/Types.h"

const UINT MB_OK = 0x00000000;
const UINT MB_ICONERROR = 0x00000010;
const int IDOK = 1;

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
