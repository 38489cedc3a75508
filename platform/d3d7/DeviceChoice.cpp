#include "platform/d3d7/DeviceChoice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d7/OpenGLDevice.h"
#include "platform/d3d7/SystemDevice.h"

namespace d3d7 {

namespace {

bool g_set = false;
DirectXDevice g_device = DirectXDevice::Software;
// How g_device was chosen when not by the default: "" (the default), the environment, or the program.
std::string g_choice;

bool Exists(DirectXDevice device) {
    switch (device) {
    case DirectXDevice::System:
        return SystemDeviceExists();
    case DirectXDevice::OpenGL:
        return OpenGLDeviceExists();
    case DirectXDevice::Software:
        return true;
    }
    return false;
}

DirectXDevice DefaultDevice(std::string* rule) {
    const bool system = SystemDeviceExists();
    // Only a system without DirectX of its own starts OpenGL to look at its renderer.
    const std::string renderer = !system && OpenGLDeviceExists() ? OpenGLRenderer() : std::string();
    return DefaultDeviceFor(system, renderer, rule);
}

DirectXDevice EnvironmentOrDefault(std::string* choice) {
    std::string rule;
    const DirectXDevice fallback = DefaultDevice(&rule);
    const char* name = std::getenv("QUORREL_DIRECTX_DEVICE");
    if (!name || !*name) return fallback;
    DirectXDevice named;
    if (!DirectXDeviceNamed(name, &named)) {
        std::fprintf(stderr,
                     "QUORREL_DIRECTX_DEVICE=%s: unknown device (system, software or opengl); using the %s device\n",
                     name, DirectXDeviceName(fallback));
        return fallback;
    }
    if (!Exists(named)) {
        std::fprintf(stderr, "QUORREL_DIRECTX_DEVICE=%s: this system has no such device; using the %s device\n", name,
                     DirectXDeviceName(fallback));
        return fallback;
    }
    *choice = std::string("QUORREL_DIRECTX_DEVICE=") + name;
    return named;
}

} // namespace

bool IsSoftwareRenderer(const std::string& renderer) {
    for (const char* rasteriser : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(rasteriser) != std::string::npos) return true;
    return false;
}

DirectXDevice DefaultDeviceFor(bool systemDevice, const std::string& renderer, std::string* rule) {
    if (systemDevice) {
        *rule = "default: the system's DirectX";
        return DirectXDevice::System;
    }
    if (renderer.empty()) {
        *rule = "default: software device (no usable OpenGL)";
        return DirectXDevice::Software;
    }
    if (IsSoftwareRenderer(renderer)) {
        *rule = "default: software device, since the OpenGL renderer is a software rasteriser (" + renderer + ")";
        return DirectXDevice::Software;
    }
    *rule = "default: opengl device, since the OpenGL renderer is a hardware driver (" + renderer + ")";
    return DirectXDevice::OpenGL;
}

bool SetDirectXDevice(DirectXDevice device) {
    if (!Exists(device)) return false;
    g_device = device;
    g_set = true;
    g_choice = "chosen by the program";
    return true;
}

DirectXDevice ChosenDirectXDevice() {
    if (!g_set) {
        g_device = EnvironmentOrDefault(&g_choice);
        g_set = true;
    }
    return g_device;
}

std::string DirectXDeviceRule() {
    ChosenDirectXDevice();
    std::string rule;
    DefaultDevice(&rule);
    return g_choice.empty() ? rule : g_choice + "; " + rule;
}

const char* DirectXDeviceName(DirectXDevice device) {
    switch (device) {
    case DirectXDevice::System:
        return "system";
    case DirectXDevice::OpenGL:
        return "opengl";
    case DirectXDevice::Software:
        break;
    }
    return "software";
}

bool DirectXDeviceNamed(const std::string& name, DirectXDevice* device) {
    for (DirectXDevice candidate : {DirectXDevice::System, DirectXDevice::Software, DirectXDevice::OpenGL}) {
        if (name != DirectXDeviceName(candidate)) continue;
        *device = candidate;
        return true;
    }
    return false;
}

HRESULT CreateDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer) {
    switch (ChosenDirectXDevice()) {
    case DirectXDevice::System:
        return CreateSystemDirectDraw(driver, directDraw, iid, outer);
    case DirectXDevice::OpenGL:
        return CreateOpenGLDirectDraw(driver, directDraw, iid, outer);
    case DirectXDevice::Software:
        break;
    }
    return CreateSoftwareDirectDraw(driver, directDraw, iid, outer);
}

} // namespace d3d7
