// The device's queue: one thread that does the work handed over, in order.
#include "platform/d3d7/FrameQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/d3d7/TestHooks.h"
#include "platform/d3d7/Workers.h"

namespace d3d7 {

namespace {

std::atomic<int> g_queuedFrames{2};
std::atomic<int> g_delayMs{0};

// Past this many pieces waiting, the program waits: a program that ends scenes and never shows
// or reads a frame must not pile up draw lists without end.
constexpr size_t MostWaiting = 8;

class Queue {
public:
    Ticket Enqueue(std::function<void()> work) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        while (waiting_.size() >= MostWaiting) {
            const Ticket oldest = issued_ - waiting_.size() + 1;
            lock.unlock();
            WaitFor(oldest);
            lock.lock();
        }
        const Ticket ticket = ++issued_;
        waiting_.push_back(std::move(work));
        wake_.notify_one();
        return ticket;
    }

    bool Done(Ticket ticket) const { return finished_.load(std::memory_order_acquire) >= ticket; }

    // The waiting thread lends a hand with the device's drawing meanwhile.
    void WaitFor(Ticket ticket) {
        while (!Done(ticket))
            if (!HelpWithJobs()) WaitForJobs([&] { return Done(ticket); });
    }

    Ticket Issued() {
        std::lock_guard<std::mutex> lock(mutex_);
        return issued_;
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !waiting_.empty(); });
            std::function<void()> work = std::move(waiting_.front());
            lock.unlock();
            if (const int delay = g_delayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            work();
            work = nullptr; // what the work held goes before it counts as done
            lock.lock();
            waiting_.pop_front();
            finished_.store(finished_.load() + 1, std::memory_order_release);
            NudgeHelpers();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> waiting_; // the front is the piece being done
    Ticket issued_ = 0;
    std::atomic<Ticket> finished_{0};
    std::thread thread_;
};

// Never destroyed: its thread may sleep on it while the process ends, and a program that ends
// releases its devices first, which waits for their work.
Queue& TheQueue() {
    static Queue* queue = new Queue;
    return *queue;
}

} // namespace

void SetQueuedFrames(int frames) {
    // Work already handed over is done before the setting changes how new work goes.
    WaitIdle();
    g_queuedFrames.store(std::clamp(frames, 0, 2));
}

int QueuedFrames() { return g_queuedFrames.load(std::memory_order_relaxed); }

Ticket Enqueue(std::function<void()> work) {
    if (QueuedFrames() == 0) {
        work();
        return 0;
    }
    return TheQueue().Enqueue(std::move(work));
}

bool Done(Ticket ticket) { return ticket == 0 || TheQueue().Done(ticket); }

void WaitFor(Ticket ticket) {
    if (ticket != 0) TheQueue().WaitFor(ticket);
}

void WaitIdle() { WaitFor(TheQueue().Issued()); }

void SetQueueDelay(int milliseconds) { g_delayMs.store(std::max(0, milliseconds)); }

} // namespace d3d7
