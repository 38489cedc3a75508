// The speed settings and the worker threads behind them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/d3d7/Performance.h"
#include "platform/d3d7/Workers.h"

namespace d3d7 {

namespace {

bool CpuHas(InstructionSet set) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return set == InstructionSet::Avx512 ? avx512 : (set == InstructionSet::Avx2 ? avx2 : true);
}

InstructionSet Widest() {
    if (CpuHas(InstructionSet::Avx512)) return InstructionSet::Avx512;
    return CpuHas(InstructionSet::Avx2) ? InstructionSet::Avx2 : InstructionSet::Sse2;
}

std::atomic<InstructionSet> g_set{Widest()};
std::atomic<int> g_threadSetting{0};
std::atomic<long> g_cacheSetting{0};


// Asked once: the C library counts the cores by reading the system's files, which costs a frame
// tens of microseconds each time it is asked.
int Cores() {
    static const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    return cores;
}

int ThreadsFor(int setting) { return setting > 0 ? setting : Cores(); }

// Waits while busy() holds, awake, for at most about limit: a frame's batches follow one another
// closely, and waking a sleeping thread costs tens of microseconds. Returns whether busy() ended.
template <class Busy> bool SpinWhile(Busy busy, std::chrono::microseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 1;; ++i) {
        if (!busy()) return true;
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#else
        std::this_thread::yield();
#endif
        if (i % 64 == 0 && std::chrono::steady_clock::now() - start > limit) return false;
    }
}

// How long a worker waits awake for the next batch (about a frame's own work at 2000 sprites),
// and how long the caller waits awake for its batch's last jobs.
constexpr std::chrono::microseconds WorkerSpin{1000}, CallerSpin{200};

// A fixed set of threads that wait for a batch of jobs, take them one at a time from a shared
// counter, and report back when the batch is done. One batch at a time: callers queue on
// batchMutex_. The counts that threads wait on are atomic so that they can be watched without
// the lock; they change under it, so that the condition variables miss no change.
//
// With frames queued the batches come from the device's thread, and the program's thread helps
// with them whenever it waits for the device (Help): it stands in for one worker, so that the
// threads busy at any time are no more than the cores. More would take turns on the cores, and
// a band of rows left behind by one that lost its turn would hold the whole frame up.
class Pool {
public:
    ~Pool() { Resize(0); }

    void Run(int count, const std::function<void(int)>& job) {
        // A single job runs here at once, even while another thread's batch has the workers.
        if (count <= 1) {
            for (int i = 0; i < count; ++i) job(i);
            return;
        }
        std::lock_guard<std::mutex> batch(batchMutex_);
        const int threads = ThreadsFor(g_threadSetting.load());
        if (threads <= 1) {
            for (int i = 0; i < count; ++i) job(i);
            return;
        }
        const int workers = std::max(0, threads - 1 - (QueuedFrames() > 0 ? 1 : 0));
        if (int(threads_.size()) != workers) Resize(workers);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = &job;
            count_ = count;
            next_.store(0);
            running_ = int(threads_.size());
            ++generation_;
        }
        wake_.notify_all();
        helpers_.notify_all();
        Work(job, count);
        SpinWhile([&] { return running_.load() != 0; }, CallerSpin);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return running_ == 0; });
        job_ = nullptr;
    }

    bool Help() {
        const std::function<void(int)>* job;
        int count;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!JobsLeft()) return false;
            job = job_;
            count = count_;
            ++running_;
        }
        Work(*job, count);
        std::lock_guard<std::mutex> lock(mutex_);
        if (--running_ == 0) done_.notify_one();
        return true;
    }

    void WaitForJobs(const std::function<bool()>& stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        helpers_.wait(lock, [&] { return JobsLeft() || stop(); });
    }

    void Nudge() {
        std::lock_guard<std::mutex> lock(mutex_);
        helpers_.notify_all();
    }

private:
    bool JobsLeft() const { return job_ && next_.load() < count_; }

    void Work(const std::function<void(int)>& job, int count) {
        for (int i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) job(i);
    }

    // seen is the batch generation current when the worker started: it must wait for the next
    // batch, not take the last one, whose job is gone.
    void Loop(unsigned seen) {
        for (;;) {
            const std::function<void(int)>* job;
            int count;
            SpinWhile([&] { return !stop_.load() && generation_.load() == seen; }, WorkerSpin);
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                job = job_;
                count = count_;
            }
            Work(*job, count);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--running_ == 0) done_.notify_one();
        }
    }

    // Called with batchMutex_ held (or from the destructor), never during a batch.
    void Resize(int workers) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        stop_ = false;
        const unsigned current = generation_;
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this, current] { Loop(current); });
    }

    std::mutex batchMutex_;
    std::mutex mutex_;
    std::condition_variable wake_, done_, helpers_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0;
    std::atomic<int> running_{0};
    std::atomic<unsigned> generation_{0};
    std::atomic<bool> stop_{false};
    std::atomic<int> next_{0};
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

} // namespace

bool SetInstructionSet(InstructionSet set) {
    if (set == InstructionSet::Auto) set = Widest();
    if (!CpuHas(set)) return false;
    g_set.store(set);
    return true;
}

InstructionSet ActiveInstructionSet() { return g_set.load(std::memory_order_relaxed); }

void SetWorkerThreads(int threads) { g_threadSetting.store(threads < 0 ? 0 : threads); }

int WorkerThreads() { return ThreadsFor(g_threadSetting.load()); }

void SetCacheBytes(long bytes) { g_cacheSetting.store(bytes < 0 ? 0 : bytes); }

long CacheBytes() { return g_cacheSetting.load(); }

void RunJobs(int count, const std::function<void(int)>& job) { ThePool().Run(count, job); }

bool HelpWithJobs() { return ThePool().Help(); }

void WaitForJobs(const std::function<bool()>& stop) { ThePool().WaitForJobs(stop); }

void NudgeHelpers() { ThePool().Nudge(); }

} // namespace d3d7
