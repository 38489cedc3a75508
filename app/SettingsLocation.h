#pragma once
// Where options.ini is read and written. The program's own folder (the working directory) holds
// it, unless the user has a copy of their own: a program installed in a folder the user cannot
// write keeps its settings in the user's settings folder ("quorrel/options.ini" there).

// The user's copy: its path, or false when the user has no settings folder. With createFolder,
// the folders on the way are made.
bool GetUserSettingsPath(char* path, int size, bool createFolder);

// The file start-up reads: the user's copy when it exists, else "options.ini".
const char* SettingsFileToRead(char* buffer, int size);

// Writes the two switches in the three-line form: to the user's copy when it exists, else to
// "options.ini", and when that cannot be written, to a new user's copy. A file that is written
// replaces the old one only once complete. Standard error tells when the user's copy is made
// instead, and when nothing could be written (false; the old files are then left as they were).
bool WriteSettings(bool fullScreen, bool useOpenGL);
