#pragma once
// Writing the settings file back at exit.

// Writes the two switches to fileName in the program's three-line form. The new content goes to
// a file beside it, which replaces the old one only once it is complete: a full disk or quota
// leaves the old file as it was. On failure says so on standard error and returns false.
bool WriteSettings(const char* fileName, bool fullScreen, bool useOpenGL);
