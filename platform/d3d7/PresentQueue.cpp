#include "platform/d3d7/PresentQueue.h"

#include <cstring>

#include "platform/d3d7/PixelFormats.h"
#include "platform/d3d7/PresentTarget.h"
#include "platform/shared/Windows.h"

namespace d3d7 {

void PresentQueue::Add(HWND window, const PixelBuffer& image, const RECT& source, int x, int y, Ticket ready) {
    frames_.push_back(Frame{window, image, source, x, y, ready, {}});
    Limit();
}

Ticket PresentQueue::AddCopy(HWND window, const PixelBuffer& image, const RECT& source, int x, int y) {
    if (QueuedFrames() == 0) {
        Present(window, image, source, x, y);
        return 0;
    }
    Frame frame{window, image, RECT{0, 0, source.right - source.left, source.bottom - source.top}, x, y, 0, {}};
    const int bytes = BytesPerPixel(image.format);
    const size_t rowBytes = size_t(frame.source.right) * size_t(bytes), rows = size_t(frame.source.bottom);
    if (!spare_.empty()) {
        frame.copy = std::move(spare_.back());
        spare_.pop_back();
    }
    frame.copy.resize(rowBytes * rows);
    frame.image = PixelBuffer{frame.copy.data(), int(frame.source.right), int(rows), int(rowBytes), image.format};
    const uint8_t* from = image.bits + size_t(source.top) * size_t(image.pitch) + size_t(source.left) * size_t(bytes);
    uint8_t* to = frame.copy.data();
    const size_t pitch = size_t(image.pitch);
    frame.ready = Enqueue([from, to, pitch, rowBytes, rows] {
        for (size_t row = 0; row < rows; ++row) std::memcpy(to + row * rowBytes, from + row * pitch, rowBytes);
    });
    const Ticket ready = frame.ready;
    frames_.push_back(std::move(frame));
    Limit();
    return ready;
}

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

void PresentQueue::Show(Frame& frame) {
    // A window closed in the meantime has nothing to show the frame in.
    if (IsWindow(frame.window)) Present(frame.window, frame.image, frame.source, frame.x, frame.y);
    if (!frame.copy.empty()) spare_.push_back(std::move(frame.copy));
    frames_.pop_front();
}

} // namespace d3d7
