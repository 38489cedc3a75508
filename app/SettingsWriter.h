#pragma once
// Writing one settings file.

#include <string>

// Writes the two switches to fileName in the program's three-line form. The new content goes to
// a file beside it, which replaces the old one only once it is complete: a full disk or quota
// leaves the old file as it was. A symbolic link stays one: the file it leads to is the one
// replaced, beside itself. On failure returns false with the reason in *reason.
bool WriteSettingsFile(const char* fileName, bool fullScreen, bool useOpenGL, std::string* reason);
