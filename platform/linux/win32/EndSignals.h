#pragma once
// Ctrl+C (SIGINT), a termination request (SIGTERM) and a closed terminal (SIGHUP) end the program
// as closing its windows does, so that it leaves the way it always does (settings written). The
// first such signal only asks; a second one of the same kind ends the process at once, as it
// would without us. A signal the process was started to ignore stays ignored.

namespace platform {

// Installs the handlers (once).
void CatchEndSignals();

// Whether an end signal came since the last call.
bool TakeEndSignal();

} // namespace platform
