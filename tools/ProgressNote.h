#pragma once
// A sign of life for long work that has no frames to show: once the work has taken longer than
// a quiet spell, a line naming its current stage and the time so far, then one more every so
// often, until it is destroyed. Work that ends within the quiet spell says nothing.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class ProgressNote {
  public:
    // Lines go to out as "<prefix>: <stage> (<seconds> s)".
    ProgressNote(FILE* out, std::string prefix, std::chrono::milliseconds quiet = std::chrono::seconds(3),
                 std::chrono::milliseconds every = std::chrono::seconds(5));
    ~ProgressNote();
    ProgressNote(const ProgressNote&) = delete;
    ProgressNote& operator=(const ProgressNote&) = delete;

    void Stage(const std::string& stage);

  private:
    void Run();

    FILE* out_;
    const std::string prefix_;
    const std::chrono::milliseconds quiet_, every_;
    const std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string stage_;
    bool done_ = false;
    std::thread thread_;
};
