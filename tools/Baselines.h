#pragma once
// Where --save-baseline keeps a report and --baseline finds it: one JSON file per name in
// quorrel/baselines of the user's data folder for this machine (on Linux $XDG_DATA_HOME, or
// ~/.local/share when it is unset, empty or relative; on Windows the local application data).
#include <string>

// A name is 1 to 64 letters, digits, '.', '_' or '-', not starting with '.' or '-': never a
// path, never hidden, never taken for an option.
bool ValidBaselineName(const std::string& name);

// The folder inside the given data folder; empty when that is empty.
std::string BaselineFolderIn(const std::string& dataFolder);
// This user's folder; empty when the user has no data folder, with *why (when given) saying so.
std::string BaselineFolder(std::string* why = nullptr);

// The file of a valid name in the folder.
std::string BaselineFile(const std::string& folder, const std::string& name);

// Writes the text as the baseline, making the folders as needed; the file is replaced whole
// (written to a file of this writer's own beside it, then renamed), so a failed write never
// leaves half a baseline, and of two saves at once the last complete one wins. False with the
// reason.
bool SaveBaseline(const std::string& folder, const std::string& name, const std::string& text,
                  std::string* error);
