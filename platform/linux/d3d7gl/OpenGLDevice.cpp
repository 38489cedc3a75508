// The OpenGL device: our DirectDraw object with its surfaces kept on the driver.
#include "platform/d3d7/OpenGLDevice.h"

#include <memory>

#include "platform/d3d7/Objects.h"
#include "platform/linux/d3d7gl/GlContext.h"
#include "platform/linux/d3d7gl/GlStore.h"

namespace d3d7 {

// True when a shared GL context exists, and only then can a device be created.
bool OpenGLDeviceExists() { return d3d7gl::GlContext::Get() != nullptr; }

std::string OpenGLRenderer() {
    d3d7gl::GlContext* gl = d3d7gl::GlContext::Get();
    // An empty string when there is no context.
    return gl ? gl->Renderer() : std::string();
}

// Without a context the out pointer, when given, is cleared; otherwise the object is built over a
// new GlStore on that context, whose ownership passes along.
HRESULT CreateOpenGLDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer) {
    d3d7gl::GlContext* gl = d3d7gl::GlContext::Get();
    if (!gl) {
        if (directDraw) *directDraw = nullptr;
        return DDERR_NODIRECTDRAWHW;
    }
    return CreateDirectDrawOver(driver, directDraw, iid, outer, std::make_unique<d3d7gl::GlStore>(*gl));
}

} // namespace d3d7
