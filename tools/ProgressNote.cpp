#include "tools/ProgressNote.h"

#include <utility>

ProgressNote::ProgressNote(FILE* out, std::string prefix, std::chrono::milliseconds quiet,
                           std::chrono::milliseconds every)
    : out_(out), prefix_(std::move(prefix)), quiet_(quiet), every_(every),
      start_(std::chrono::steady_clock::now()), thread_([this] { Run(); }) {}

ProgressNote::~ProgressNote() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ProgressNote::Stage(const std::string& stage) {
    std::lock_guard<std::mutex> lock(mutex_);
    stage_ = stage;
}

void ProgressNote::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto next = start_ + quiet_;
    while (!wake_.wait_until(lock, next, [this] { return done_; })) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::fprintf(out_, "%s: %s (%.0f s)\n", prefix_.c_str(), stage_.c_str(), seconds);
        std::fflush(out_);
        next += every_;
    }
}
