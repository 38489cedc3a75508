#pragma once
// Which DirectDraw 7 / Direct3D 7 the DirectX back end draws with: the system's own, our
// software device, or our device over the machine's OpenGL driver (Linux). On Linux our devices
// are the system's DirectDraw, so System does not exist there.
#include <string>

#include "platform/shared/DirectDraw.h"

namespace d3d7 {

enum class DirectXDevice { System, Software, OpenGL };

// The device of every DirectDraw object made from now on. False (and nothing changes) when this
// system has no such device.
bool SetDirectXDevice(DirectXDevice device);
// Until a program sets one: the one the environment variable QUORREL_DIRECTX_DEVICE names
// ("system", "software" or "opengl"), else the default: the system's device where there is one;
// else the OpenGL device on a hardware renderer and the software device on a software
// rasteriser, which the software device outruns many times.
DirectXDevice ChosenDirectXDevice();
// "system", "software" or "opengl": the name the options and reports use.
const char* DirectXDeviceName(DirectXDevice device);
// The device a name gives; false for an unknown name.
bool DirectXDeviceNamed(const std::string& name, DirectXDevice* device);

// Renderer names (GL_RENDERER) of Mesa's software rasterisers: llvmpipe, softpipe, swrast.
bool IsSoftwareRenderer(const std::string& renderer);
// The default device for a system without its own DirectX, given the OpenGL renderer ("" when
// there is no usable OpenGL), and the rule that chose it in words.
DirectXDevice DefaultDeviceFor(bool systemDevice, const std::string& renderer, std::string* rule);
// How the device in use was chosen (set, the environment, or the default's rule and the renderer).
std::string DirectXDeviceRule();

// DirectDrawCreateEx of the chosen device.
HRESULT CreateDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);

// DirectDrawCreateEx of our software device. driver: null for the primary display (or
// DDCREATE_EMULATIONONLY). iid: IID_IDirectDraw7. outer: must be null.
HRESULT CreateSoftwareDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);

} // namespace d3d7
