#pragma once
// Where options.ini is read and written. The program's own folder (the working directory) holds
// it, unless the user has a copy of their own: a program installed in a folder the user cannot
// write keeps its settings in the user's settings folder ("quorrel/options.ini" there).
#include <string>

// The user's copy: its path, of any length, or empty when the user has no settings folder
// (*why, when given, then says so). With createFolder, the folders on the way are made.
std::string UserSettingsPath(bool createFolder, std::string* why = nullptr);

// Whether the file holds settings: an [options] section with fullscreen or opengl in it. An
// empty or unrelated file does not.
bool HoldsSettings(const std::string& path);

// The file start-up reads: the user's copy when it holds settings, else "options.ini".
std::string SettingsFileToRead();

// Writes the two switches in the three-line form to the file start-up reads, and when that is
// "options.ini" and it cannot be written, to a new user's copy. A file that is written replaces
// the old one only once complete. Standard error tells when the user's copy is made instead,
// and when nothing could be written, naming each file and why (false; the old files are then
// left as they were).
bool WriteSettings(bool fullScreen, bool useOpenGL);
