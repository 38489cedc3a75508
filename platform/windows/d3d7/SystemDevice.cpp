// The system's DirectDraw: ddraw.dll.
#include "platform/d3d7/SystemDevice.h"

namespace d3d7 {

bool SystemDeviceExists() { return true; }

HRESULT CreateSystemDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer) {
    return ::DirectDrawCreateEx(driver, directDraw, iid, outer);
}

} // namespace d3d7
