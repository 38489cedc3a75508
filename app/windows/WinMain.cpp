// The entry of quorrel.exe on Windows: a GUI program, so Explorer opens no console beside the
// game. Standard error keeps working: a handle the program was given (a redirection, a parent
// that passes its own) is used as it is; started from a command prompt without one, the messages
// go to that prompt's console.
#include <cstdio>

#include "app/Startup.h"
#include "platform/shared/Windows.h"

namespace {

bool UsableHandle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

void ReachStandardError() {
    if (UsableHandle(GetStdHandle(STD_ERROR_HANDLE))) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return; // started from Explorer: nowhere to write
    if (std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (!UsableHandle(GetStdHandle(STD_OUTPUT_HANDLE))) std::freopen("CONOUT$", "w", stdout);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    ReachStandardError();
    return RunQuorrel();
}
