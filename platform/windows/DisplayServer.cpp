#include "platform/shared/DisplayServer.h"

// Windows has one window system.
std::string DisplayServerName() {
    return "win32";
}
