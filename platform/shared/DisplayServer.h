#pragma once
// Which display server the windows go through, for reports that compare machines (a Linux
// desktop may have several; a Windows build answers with its one).
#include <string>

// SDL's video driver in use ("x11", "wayland"), with " (XWayland)" when an X11 window sits on
// a Wayland desktop; empty before the first window.
std::string DisplayServerName();
