#pragma once
// Hooks for tests of this layer and of the engine above it; the engine itself never calls them.
#include "platform/shared/Types.h"

namespace platform {

// From now on the display also offers a mode of this size and depth, which a virtual X screen
// of one mode cannot: switching to it changes what the display reports as the mode in force
// (windows then cover the screen as they do when a switch is not possible).
void OfferExtraDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel);
// Takes back the modes offered above.
void ForgetExtraDisplayModes();

} // namespace platform
