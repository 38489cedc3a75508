/*
 * Turns SIGINT, SIGTERM and SIGHUP into a flag that the message loop polls through TakeEndSignal.
 */
#include "platform/linux/win32/EndSignals.h"

#include <csignal>
#include <initializer_list>

namespace {

// Written by the handler, so it is volatile sig_atomic_t.
volatile std::sig_atomic_t g_endAsked = 0;

void NoteEndSignal(int) { g_endAsked = 1; }

} // namespace

namespace platform {

void CatchEndSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // Skipped when the query fails or the handler is not the default, so ignored or handled
        // signals stay so.
        if (sigaction(number, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = NoteEndSignal;
        sigemptyset(&action.sa_mask);
        // Handled once: the next one takes the default action and ends the process.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(number, &action, nullptr);
    }
}

bool TakeEndSignal() {
    // Clearing the flag makes several signals before one take count as one.
    if (!g_endAsked) return false;
    g_endAsked = 0;
    return true;
}

} // namespace platform
