#pragma once
// Which rasteriser the software device draws with. The fast paths are the default; the plain
// reference rasteriser (DrawReference, one pixel at a time, no bands, no threads) draws the same
// pixels, slowly, and is what the fast paths and other devices are checked against.
namespace d3d7 {

// From now on every draw and clear of the device goes straight to the reference rasteriser, in
// the order the device is given them, instead of into the banded draw list. Takes effect at the
// next draw; a frame half drawn keeps what was recorded before.
void SetReferenceRasteriser(bool on);
bool ReferenceRasteriser();

} // namespace d3d7
