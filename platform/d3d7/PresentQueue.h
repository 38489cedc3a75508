#pragma once
// Frames presented (flipped, or blitted to a window) and not yet shown. A frame is shown on the
// program's thread, the one that owns the window, once the device's thread has drawn it: with
// frames queued (QueuedFrames() 2) a flipped frame at the next flip, so that showing one frame
// overlaps the drawing of the next, and a window's frame when the next frame's drawing is handed
// over (its back buffer is drawn into again then); with fewer, before the present returns. Only
// platform/d3d7 sees this.
#include <deque>

#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/FrameQueue.h"
#include "platform/d3d7/Raster.h"

namespace d3d7 {

class PresentQueue {
public:
    // Shows rectangle source of image at client point (x, y) of window once the work up to ready
    // is done; image's memory must hold the frame until then (a flip chain's front buffer).
    void Add(HWND window, const PixelBuffer& image, const RECT& source, int x, int y, Ticket ready);
    // The same for memory the program goes on drawing into (a window's back buffer, known by its
    // owner): the frame waits there, and is shown at the latest when ShowFrom(owner) says that
    // work is about to change that memory.
    void AddFrom(const void* owner, HWND window, const PixelBuffer& image, const RECT& source, int x, int y,
                 Ticket ready);
    // Shows every frame waiting in owner's memory (and the frames before them). In two steps
    // when work is about to be handed over: CopyFrom takes the frames out of owner's memory,
    // FinishCopied, once the work is handed over, has the window system show them.
    void ShowFrom(const void* owner);
    void CopyFrom(const void* owner);
    void FinishCopied();
    // Shows the oldest frames, waiting for their drawing, until at most keep are left.
    void ShowAllBut(size_t keep);
    // Shows the frames already drawn, in order; true when none is left to show.
    bool ShowDrawn();

private:
    struct Frame {
        HWND window;
        PixelBuffer image;
        RECT source;
        int x, y;
        Ticket ready;
        const void* owner; // the memory's owner, for a frame in memory drawn into again
    };
    void Show(Frame& frame, bool finish = true);
    void Limit();

    std::deque<Frame> frames_;
};

} // namespace d3d7
