/* The peers' windows on plain Xlib: made, shown, emptied of events, and saved as a picture. */
#pragma once
#include <X11/Xlib.h>

/* An 800 x 600 window of VISUAL (DEPTH bits) titled TITLE, shown: returns once it is mapped. */
Window ShowPeerWindow(Display* display, Visual* visual, int depth, const char* title);
/* Takes the window's pending events, as a program's loop would. */
void DrainEvents(Display* display);
/* What the window shows, written to PATH as an RGB PNG; 0 (with a message) when it cannot be. */
int SaveWindow(Display* display, Window window, const char* path);
