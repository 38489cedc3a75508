#pragma once
// Our DirectDraw 7 / Direct3D 7 device over the machine's OpenGL driver, where the system has
// one for it (Linux); elsewhere it does not exist.
#include <string>

#include "platform/shared/DirectDraw.h"

namespace d3d7 {

// Starts the device's OpenGL context on first call; false when there is no display or the
// driver lacks what the device needs.
bool OpenGLDeviceExists();
// GL_RENDERER of that context; empty when the device does not exist.
std::string OpenGLRenderer();
// DirectDrawCreateEx of the OpenGL device, with CreateSoftwareDirectDraw's arguments;
// DDERR_NODIRECTDRAWHW when the device does not exist.
HRESULT CreateOpenGLDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);

} // namespace d3d7
