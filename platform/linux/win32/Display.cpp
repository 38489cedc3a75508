/*
 * Reports and switches display modes of display 0 in DEVMODEA records built from SDL's modes by
 * ModeRecord. A switch is only recorded in g_switchedMode, and every window then reapplies its
 * state to follow it; EnumDisplaySettingsA reports that record as current, else the desktop's
 * mode. Offered decides whether a request matches a mode SDL lists or one that tests added.
 */
#include <SDL.h>

#include <optional>
#include <vector>

#include "platform/linux/win32/Display.h"
#include "platform/linux/win32/PlatformWindow.h"
#include "platform/linux/win32/TestHooks.h"

namespace {

// The mode the program switched to; none while the desktop's own mode is in force.
std::optional<DEVMODEA> g_switchedMode;

// Modes that tests make the display offer besides its own.
std::vector<DEVMODEA> g_extraModes;

// X reports 24-bit colour for what Windows calls 32 bits per pixel.
DWORD BitsPerPixel(Uint32 format) {
    // A 4-byte format such as 24-bit RGB counts as 32; a 2-byte 565 format stays 16.
    if (SDL_BYTESPERPIXEL(format) == 4) return 32;
    return DWORD(SDL_BITSPERPIXEL(format));
}

DEVMODEA ModeRecord(const SDL_DisplayMode& mode) {
    DEVMODEA record{};
    record.dmSize = sizeof(DEVMODEA);
    record.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    record.dmBitsPerPel = BitsPerPixel(mode.format);
    record.dmPelsWidth = DWORD(mode.w);
    record.dmPelsHeight = DWORD(mode.h);
    record.dmDisplayFrequency = DWORD(mode.refresh_rate);
    return record;
}

bool DesktopMode(DEVMODEA* record) {
    SDL_DisplayMode desktop{};
    if (!platform::EnsureVideo() || SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    *record = ModeRecord(desktop);
    return true;
}

bool Offered(const DEVMODEA& request, const DEVMODEA& current) {
    // Fields the request leaves out take the current mode's size: asking only for 16 bits on a
    // 1920x1080 desktop looks for 1920x1080 at 16 bits.
    DWORD width = (request.dmFields & DM_PELSWIDTH) ? request.dmPelsWidth : current.dmPelsWidth;
    DWORD height = (request.dmFields & DM_PELSHEIGHT) ? request.dmPelsHeight : current.dmPelsHeight;
    // Test modes come first; they carry no frequency, so any request that names one never matches
    // them.
    std::vector<DEVMODEA> modes = g_extraModes;
    for (int i = 0, count = SDL_GetNumDisplayModes(0); i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0) modes.push_back(ModeRecord(mode));
    }
    for (const DEVMODEA& offered : modes) {
        if (offered.dmPelsWidth != width || offered.dmPelsHeight != height) continue;
        // Bits and frequency are compared only when the request sets them; size is always
        // compared.
        if ((request.dmFields & DM_BITSPERPEL) && offered.dmBitsPerPel != request.dmBitsPerPel) continue;
        if ((request.dmFields & DM_DISPLAYFREQUENCY) && offered.dmDisplayFrequency != request.dmDisplayFrequency)
            continue;
        return true;
    }
    return false;
}

} // namespace

namespace platform {

void OfferExtraDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    // No DM_DISPLAYFREQUENCY and a frequency of 0.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = bitsPerPixel;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    g_extraModes.push_back(mode);
}

void ForgetExtraDisplayModes() { g_extraModes.clear(); }

} // namespace platform

BOOL EnumDisplaySettingsA(const char*, DWORD modeNumber, DEVMODEA* mode) {
    if (!mode || !platform::EnsureVideo()) return FALSE;
    // The recorded switch wins over the desktop's mode as long as one is in force.
    if (modeNumber == ENUM_CURRENT_SETTINGS) {
        if (g_switchedMode) {
            *mode = *g_switchedMode;
            return TRUE;
        }
        return DesktopMode(mode) ? TRUE : FALSE;
    }
    SDL_DisplayMode offered{};
    // Only SDL's own modes are numbered here, not the test modes; a number past the last gives
    // FALSE, which ends a walk through them.
    if (int(modeNumber) >= SDL_GetNumDisplayModes(0) || SDL_GetDisplayMode(0, int(modeNumber), &offered) != 0)
        return FALSE;
    *mode = ModeRecord(offered);
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    DEVMODEA desktop{};
    // Every change needs the desktop's mode first, so without video nothing changes and
    // DISP_CHANGE_FAILED comes back.
    if (!DesktopMode(&desktop)) return DISP_CHANGE_FAILED;
    if (!mode || mode->dmFields == 0) {
        g_switchedMode.reset();
        platform::ApplyAllWindowStates();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!Offered(*mode, desktop)) return DISP_CHANGE_BADMODE;

    // Starts from the desktop so that the fields left out keep its values.
    DEVMODEA switched = desktop;
    if (mode->dmFields & DM_PELSWIDTH) switched.dmPelsWidth = mode->dmPelsWidth;
    if (mode->dmFields & DM_PELSHEIGHT) switched.dmPelsHeight = mode->dmPelsHeight;
    if (mode->dmFields & DM_BITSPERPEL) switched.dmBitsPerPel = mode->dmBitsPerPel;
    if (mode->dmFields & DM_DISPLAYFREQUENCY) switched.dmDisplayFrequency = mode->dmDisplayFrequency;
    // A mode of the desktop's size counts as no switch, even with other bits or frequency, and
    // current settings then report the desktop.
    if (switched.dmPelsWidth == desktop.dmPelsWidth && switched.dmPelsHeight == desktop.dmPelsHeight)
        g_switchedMode.reset();
    else
        g_switchedMode = switched;
    // Windows take up the new mode whichever branch ran.
    platform::ApplyAllWindowStates();
    return DISP_CHANGE_SUCCESSFUL;
}
