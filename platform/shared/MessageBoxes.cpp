#include "platform/shared/MessageBoxes.h"

#include <cstdio>

namespace {
// The system's own box: Windows' MessageBoxA, or our stand-in of it over SDL on Linux. A plain
// function of ours, since Windows' is a dllimport whose address is not a shower's constant.
int ShowSystemBox(HWND owner, const char* text, const char* caption, UINT type) {
    return MessageBoxA(owner, text, caption, type);
}

MessageBoxShower g_shower = ShowSystemBox;
} // namespace

namespace platform {

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    return g_shower(owner, text, caption, type);
}

} // namespace platform

MessageBoxShower SetMessageBoxShower(MessageBoxShower shower) {
    MessageBoxShower previous = g_shower;
    g_shower = shower ? shower : ShowSystemBox;
    return previous;
}
