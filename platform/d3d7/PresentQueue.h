#pragma once
// Frames presented (flipped, or blitted to a window) and not yet shown. A frame is shown on the
// program's thread, the one that owns the window, once the device's thread has drawn it: at the
// next present when frames are queued (QueuedFrames() 2), so that showing one frame overlaps the
// drawing of the next, or before the present returns. Only platform/d3d7 sees this.
#include <deque>
#include <vector>

#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/FrameQueue.h"
#include "platform/d3d7/Raster.h"

namespace d3d7 {

class PresentQueue {
public:
    // Shows rectangle source of image at client point (x, y) of window once the work up to ready
    // is done; image's memory must hold the frame until then (a flip chain's front buffer).
    void Add(HWND window, const PixelBuffer& image, const RECT& source, int x, int y, Ticket ready);
    // The same for memory the program goes on drawing into (a window's back buffer): the device's
    // thread copies the rectangle after the work handed over before it. Returns the copy's ticket
    // (0 when the frame was shown at once).
    Ticket AddCopy(HWND window, const PixelBuffer& image, const RECT& source, int x, int y);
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
        std::vector<uint8_t> copy; // the image's memory, for a copied frame
    };
    void Show(Frame& frame);
    void Limit();

    std::deque<Frame> frames_;
    std::vector<std::vector<uint8_t>> spare_; // copies' memory, kept for the next frames
};

} // namespace d3d7
