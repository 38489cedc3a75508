#pragma once
// The software device's queue, as a driver keeps one: the program hands a scene's draws over at
// EndScene and goes on building the next frame while a thread of the device's own draws them, in
// the order they came. Whatever needs the pixels (a lock, a DC, a blit, showing a frame) waits
// for the work that touches them, by its ticket. Only platform/d3d7 sees this.
#include <cstdint>
#include <functional>

#include "platform/d3d7/Performance.h"

namespace d3d7 {

// Work handed over is known by its ticket; tickets grow with every piece of work, so waiting for
// one waits for everything handed over before it. Ticket 0 is done from the start.
using Ticket = uint64_t;

// Hands work over; with nothing queued (QueuedFrames() 0) it is done at once on this thread. At
// most a few pieces wait at a time: past that, Enqueue waits for the oldest.
Ticket Enqueue(std::function<void()> work);
bool Done(Ticket ticket);
void WaitFor(Ticket ticket);
// Waits for everything handed over so far.
void WaitIdle();

} // namespace d3d7
