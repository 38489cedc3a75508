#pragma once
// Where --save-baseline keeps a report and --baseline finds it: one JSON file per name in the
// user's data folder, $XDG_DATA_HOME/quorrel/baselines (~/.local/share/quorrel/baselines when
// XDG_DATA_HOME is unset, empty or relative, as the XDG base directory rules say).
#include <string>

// A name is 1 to 64 letters, digits, '.', '_' or '-', not starting with '.' or '-': never a
// path, never hidden, never taken for an option.
bool ValidBaselineName(const std::string& name);

// The folder from the two variables' values (null when unset); empty when neither gives an
// absolute path.
std::string BaselineFolder(const char* xdgDataHome, const char* home);
// This user's folder, from the environment.
std::string BaselineFolder();

// The file of a valid name in the folder.
std::string BaselineFile(const std::string& folder, const std::string& name);

// Writes the text as the baseline, making the folders as needed; the file is replaced whole
// (written beside it, then renamed), so a failed write never leaves half a baseline. False
// with the reason.
bool SaveBaseline(const std::string& folder, const std::string& name, const std::string& text,
                  std::string* error);
