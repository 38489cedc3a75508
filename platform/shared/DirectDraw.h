#pragma once
// DirectDraw 7 and Direct3D 7: the system's own on Windows, else the stand-in that our software
// device implements. The engine includes this header, never <ddraw.h> or StandIn.h itself.
#ifdef _WIN32
#include <windows.h>

#include <ddraw.h>
#include <d3d.h>
#else
#include "platform/linux/d3d7/StandIn.h"
#endif

#include "platform/d3d7/DeviceChoice.h"
