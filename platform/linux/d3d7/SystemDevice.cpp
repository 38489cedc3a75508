// Linux has no DirectDraw of its own: our software device stands in for it.
#include "platform/d3d7/SystemDevice.h"

namespace d3d7 {

bool SystemDeviceExists() { return false; }

HRESULT CreateSystemDirectDraw(GUID*, void** directDraw, REFIID, IUnknown*) {
    if (directDraw) *directDraw = nullptr;
    return DDERR_UNSUPPORTED;
}

std::string SystemDriverDescription() { return ""; }

} // namespace d3d7

HRESULT DirectDrawCreateEx(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer) {
    return d3d7::CreateSoftwareDirectDraw(driver, directDraw, iid, outer);
}
