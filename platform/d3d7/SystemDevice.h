#pragma once
// The system's own DirectDraw, where the system has one (Windows: ddraw.dll).
#include "platform/shared/DirectDraw.h"

namespace d3d7 {

bool SystemDeviceExists();
// DirectDrawCreateEx of the system; DDERR_UNSUPPORTED where there is none.
HRESULT CreateSystemDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);

} // namespace d3d7
