#pragma once
// The threads that draw the software device's frames and present them, shared by every device of
// the process. Only platform/d3d7 sees this.
#include <functional>

namespace d3d7 {

// Runs job(0) … job(count - 1), each once, on the worker threads and the calling thread, and
// returns when all are done. Jobs may run in any order and at the same time, so each must touch
// memory of its own. With one thread (or count 1) the calling thread runs them in order.
void RunJobs(int count, const std::function<void(int)>& job);

// For a thread that waits for the device's queue: HelpWithJobs takes jobs from the batch the
// workers are running, if any, until none is left (true when it joined one); WaitForJobs sleeps
// until a batch has jobs to take or stop() holds, which whatever makes stop() true announces
// with NudgeHelpers.
bool HelpWithJobs();
void WaitForJobs(const std::function<bool()>& stop);
void NudgeHelpers();

} // namespace d3d7
