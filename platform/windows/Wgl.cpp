// The Windows side of WGL (platform/shared/Wgl.h): what the engine needs of WGL beyond what opengl32 exports.
#include "platform/shared/Wgl.h"
#include "platform/shared/ShownFrame.h"

extern "C" const char* WINAPI wglGetExtensionsStringEXT(void) {
    // Asked of the current context's driver each time: the answer belongs to the context.
    auto driverFunction = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGEXTPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringEXT")));
    const char* extensions = driverFunction ? driverFunction() : nullptr;
    return extensions ? extensions : "";
}

namespace platform {

bool ReadShownFrame(int width, int height, unsigned char* rgba) {
    if (width <= 0 || height <= 0 || !rgba || !wglGetCurrentContext()) return false;
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glReadBuffer(GL_BACK);
    return true;
}

} // namespace platform
