/*
 * Checks baseline names, works out where baselines live and writes them. A name is held to a small
 * character set, the folder is the local application data folder from the shell with
 * quorrel/baselines appended, and each baseline is NAME.json there. Saving makes the folder chain,
 * writes the text to NAME.json.partial beside the target, then moves that over the target in one
 * replacing step, deleting the partial file whenever a step fails.
 */
#include "tools/Baselines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/shared/UserFolders.h"
#include "platform/shared/Windows.h"

namespace {

// The longest folder the system's shell hands out, with its terminator.
const int kFolderLimit = 260;

// mkdir -p: each missing folder along the path.
bool MakeFolders(const std::string& path, std::string* error) {
    std::error_code failure;
    // The error_code form reports instead of throwing, and a folder that already exists is not an
    // error.
    std::filesystem::create_directories(path, failure);
    if (!failure) return true;
    *error = "could not make " + path + ": " + failure.message();
    return false;
}

} // namespace

bool ValidBaselineName(const std::string& name) {
    // For example "v1.2_run" passes, while ".old", "-x" and "a/b" fail.
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::string BaselineFolderIn(const std::string& dataFolder) {
    if (dataFolder.empty()) return "";
    std::string data = dataFolder;
    // Trailing slashes go, so "/d/" gives "/d/quorrel/baselines"; a lone "/" is kept.
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    return data + "/quorrel/baselines";
}

std::string BaselineFolder() {
    char data[kFolderLimit];
    // A negative HRESULT is a failure and gives an empty folder.
    if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, data) < 0) return "";
    return BaselineFolderIn(data);
}

std::string BaselineFile(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".json";
}

bool SaveBaseline(const std::string& folder, const std::string& name, const std::string& text,
                  std::string* error) {
    if (folder.empty()) {
        *error = std::string("no folder for baselines: set ") + platform::LocalDataFolderSetting();
        return false;
    }
    if (!MakeFolders(folder, error)) return false;
    const std::string file = BaselineFile(folder, name), partial = file + ".partial";
    FILE* out = std::fopen(partial.c_str(), "wb");
    bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // A failing fclose also counts, as buffered bytes may only reach the file then.
    if (out && std::fclose(out) != 0) written = false;
    if (!written) {
        *error = "could not write " + file + ": " + std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    // std::rename does not replace an existing file on every system; this does, in one step.
    if (!MoveFileExA(partial.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = "could not write " + file + ": it cannot be replaced";
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
