// Windows has DirectX of its own: our OpenGL device is not built here.
#include "platform/d3d7/OpenGLDevice.h"

namespace d3d7 {

bool OpenGLDeviceExists() { return false; }

std::string OpenGLRenderer() { return std::string(); }

HRESULT CreateOpenGLDirectDraw(GUID*, void** directDraw, REFIID, IUnknown*) {
    if (directDraw) *directDraw = nullptr;
    return DDERR_NODIRECTDRAWHW;
}

} // namespace d3d7
