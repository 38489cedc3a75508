// The system's DirectDraw: ddraw.dll.
#include "platform/d3d7/SystemDevice.h"

namespace d3d7 {

bool SystemDeviceExists() { return true; }

HRESULT CreateSystemDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer) {
    return ::DirectDrawCreateEx(driver, directDraw, iid, outer);
}

std::string SystemDriverDescription() {
    void* object = nullptr;
    if (FAILED(::DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr)) || !object) return "";
    auto* directDraw = static_cast<IDirectDraw7*>(object);
    DDDEVICEIDENTIFIER2 identifier{};
    std::string description;
    if (SUCCEEDED(directDraw->GetDeviceIdentifier(&identifier, 0))) {
        description = identifier.szDescription;
        const size_t end = description.find_last_not_of(' ');
        description.resize(end == std::string::npos ? 0 : end + 1);
    }
    directDraw->Release();
    return description;
}

} // namespace d3d7
