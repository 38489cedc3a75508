#include "engine/window/DesktopMode.h"

#include "platform/shared/Windows.h"

bool ChangeDesktopMode(DEVMODEA* savedMode, short width, short height, short bitsPerPixel) {
    if (bitsPerPixel <= 0) bitsPerPixel = 16;

    DEVMODEA request{};
    request.dmSize = sizeof(DEVMODEA);
    bool wholeMode = width >= 1 && height >= 1;
    request.dmFields = wholeMode ? (DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY)
                                 : (DM_BITSPERPEL | DM_DISPLAYFREQUENCY);

    *savedMode = DEVMODEA{};
    savedMode->dmSize = sizeof(DEVMODEA);
    savedMode->dmFields = request.dmFields;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, savedMode);
    request.dmDisplayFrequency = wholeMode ? 75 : savedMode->dmDisplayFrequency;

    request.dmBitsPerPel = DWORD(bitsPerPixel);
    request.dmPelsWidth = DWORD(width);
    request.dmPelsHeight = DWORD(height);
    if (ChangeDisplaySettingsA(&request, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) return true;

    request.dmFields &= ~DM_DISPLAYFREQUENCY;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, savedMode);
    return ChangeDisplaySettingsA(&request, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void ShowSystemCursor() {
    while (ShowCursor(TRUE) < 0) {
    }
}
