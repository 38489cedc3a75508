#pragma once
// Hooks for tests of this layer and of the engine above it; the engine itself never calls them.
#include <cstdint>

#include "platform/shared/DirectDraw.h"

namespace d3d7 {

// Loses every video-memory surface of this DirectDraw object, as when another application
// takes the display; includeTextures also loses the managed textures, which a real loss spares.
// TestCooperativeLevel reports the loss once: the display is back at once. False, and nothing
// happens, when the object is not one of ours (the system's DirectDraw).
bool ForceSurfaceLoss(IDirectDraw7* directDraw, bool includeTextures);

// From now on GetAvailableVidMem answers with this total (and free) amount. With report false
// it fails again, as it does by default: a software device has no video memory.
void SetReportedVideoMemory(bool report, DWORD total = 0);

// From now on every frame the fast paths draw (not the reference rasteriser's) ends with the
// pixel (x, y) of its target set to value, in the target's own format: a fault on purpose, for
// the checks that compare frames with the reference. With on false the frames are left alone.
void SetBrokenPixel(bool on, int x = 0, int y = 0, uint32_t value = 0);

// From now on the device's thread sleeps this long before each piece of work handed to it, so
// that a test can see what waits for the work and what does not. 0 (the default): no sleep.
void SetQueueDelay(int milliseconds);

// DirectDraw, Direct3D, surface, clipper, device and vertex-buffer objects alive now.
int LiveObjectCount();

} // namespace d3d7
