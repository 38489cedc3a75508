#include "tools/Baselines.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Absolute(const char* path) {
    return path && path[0] == '/';
}

// mkdir -p: each missing folder along the path.
bool MakeFolders(const std::string& path, std::string* error) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "could not make " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

} // namespace

bool ValidBaselineName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::string BaselineFolder(const char* xdgDataHome, const char* home) {
    std::string data;
    if (Absolute(xdgDataHome))
        data = xdgDataHome;
    else if (Absolute(home))
        data = std::string(home) + "/.local/share";
    else
        return "";
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    return data + "/quorrel/baselines";
}

std::string BaselineFolder() {
    return BaselineFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::string BaselineFile(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".json";
}

bool SaveBaseline(const std::string& folder, const std::string& name, const std::string& text,
                  std::string* error) {
    if (folder.empty()) {
        *error = "no folder for baselines: set HOME or XDG_DATA_HOME";
        return false;
    }
    if (!MakeFolders(folder, error)) return false;
    const std::string file = BaselineFile(folder, name), partial = file + ".partial";
    FILE* out = std::fopen(partial.c_str(), "wb");
    bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out && std::fclose(out) != 0) written = false;
    if (!written || std::rename(partial.c_str(), file.c_str()) != 0) {
        *error = "could not write " + file + ": " + std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
