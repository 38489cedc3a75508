#pragma once
// The frame last shown in the current OpenGL context's window.

namespace platform {

// Reads width × height pixels from the shown picture's bottom-left corner, as RGBA rows from the
// bottom (the layout of glReadPixels). False when nothing could be read.
bool ReadShownFrame(int width, int height, unsigned char* rgba);

} // namespace platform
