#include <SDL.h>

#include "platform/linux/win32/PlatformWindow.h"

namespace platform {

namespace {

struct Channels {
    int red = 8, green = 8, blue = 8;
};

// The desktop's channel sizes; 8 bits each where SDL cannot say.
Channels ScreenChannels() {
    Channels channels;
    SDL_DisplayMode mode{};
    int bits = 0;
    Uint32 red = 0, green = 0, blue = 0, alpha = 0;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 ||
        !SDL_PixelFormatEnumToMasks(mode.format, &bits, &red, &green, &blue, &alpha) || !red || !green || !blue)
        return channels;
    channels.red = __builtin_popcount(red);
    channels.green = __builtin_popcount(green);
    channels.blue = __builtin_popcount(blue);
    return channels;
}

} // namespace

int ScreenColorBits() {
    Channels channels = ScreenChannels();
    return channels.red + channels.green + channels.blue;
}

void SetWindowGLAttributes(int depthBits) {
    Channels channels = ScreenChannels();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channels.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channels.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channels.blue);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // SDL's own default is a 16-bit depth buffer: none must be asked for as 0.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits > 0 ? depthBits : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

} // namespace platform
