#pragma once
// The system's own DirectDraw, where the system has one (Windows: ddraw.dll).
#include <string>

#include "platform/shared/DirectDraw.h"

namespace d3d7 {

bool SystemDeviceExists();
// DirectDrawCreateEx of the system; DDERR_UNSUPPORTED where there is none.
HRESULT CreateSystemDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);
// The system's DirectDraw driver as it describes itself (its device identifier's description,
// e.g. the graphics card's name); empty where there is none or it does not say.
std::string SystemDriverDescription();

} // namespace d3d7
