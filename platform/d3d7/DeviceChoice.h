#pragma once
// Which DirectDraw 7 / Direct3D 7 the DirectX back end draws with: the system's own or our
// software device. On Linux our device is the system's DirectDraw, so only Software exists.
#include "platform/shared/DirectDraw.h"

namespace d3d7 {

enum class DirectXDevice { System, Software };

// The device of every DirectDraw object made from now on. False (and nothing changes) when this
// system has no such device.
bool SetDirectXDevice(DirectXDevice device);
// Until a program sets one: the system's device where there is one, unless the environment
// variable QUORREL_DIRECTX_DEVICE names the other ("software" or "system").
DirectXDevice ChosenDirectXDevice();
// "system" or "software": the name the options and reports use.
const char* DirectXDeviceName(DirectXDevice device);

// DirectDrawCreateEx of the chosen device.
HRESULT CreateDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);

// DirectDrawCreateEx of our software device. driver: null for the primary display (or
// DDCREATE_EMULATIONONLY). iid: IID_IDirectDraw7. outer: must be null.
HRESULT CreateSoftwareDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);

} // namespace d3d7
