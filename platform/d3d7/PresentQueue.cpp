#include "platform/d3d7/PresentQueue.h"

#include "platform/d3d7/PixelFormats.h"
#include "platform/d3d7/PresentTarget.h"
#include "platform/shared/Windows.h"

namespace d3d7 {

void PresentQueue::Add(HWND window, const PixelBuffer& image, const RECT& source, int x, int y, Ticket ready) {
    frames_.push_back(Frame{window, image, source, x, y, ready, nullptr});
    Limit();
}

void PresentQueue::AddFrom(const void* owner, HWND window, const PixelBuffer& image, const RECT& source, int x,
                           int y, Ticket ready) {
    // The frames before it show first, in order.
    ShowAllBut(0);
    frames_.push_back(Frame{window, image, source, x, y, ready, owner});
    if (QueuedFrames() < 2) ShowAllBut(0);
}

void PresentQueue::ShowFrom(const void* owner) {
    CopyFrom(owner);
    FinishCopied();
}

void PresentQueue::CopyFrom(const void* owner) {
    size_t last = 0;
    for (size_t i = 0; i < frames_.size(); ++i)
        if (frames_[i].owner == owner) last = i + 1;
    for (; last > 0; --last) {
        WaitFor(frames_.front().ready);
        Show(frames_.front(), last > 1);
    }
}

void PresentQueue::FinishCopied() { FinishShowing(); }

void PresentQueue::Limit() {
    // One frame may wait to be shown when two are queued: the one the device is drawing.
    ShowAllBut(QueuedFrames() >= 2 ? 1 : 0);
}

void PresentQueue::ShowAllBut(size_t keep) {
    while (frames_.size() > keep) {
        WaitFor(frames_.front().ready);
        Show(frames_.front());
    }
}

bool PresentQueue::ShowDrawn() {
    while (!frames_.empty() && Done(frames_.front().ready)) Show(frames_.front());
    return frames_.empty();
}

void PresentQueue::Show(Frame& frame, bool finish) {
    // A window closed in the meantime has nothing to show the frame in.
    if (IsWindow(frame.window)) {
        CopyToWindow(frame.window, frame.image, frame.source, frame.x, frame.y);
        if (finish) FinishShowing();
    }
    frames_.pop_front();
}

} // namespace d3d7
