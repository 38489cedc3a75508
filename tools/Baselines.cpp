#include "tools/Baselines.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "platform/shared/UserFolders.h"
#include "platform/shared/Windows.h"

namespace {

// A name for a writer's own file beside the baseline: random bits, the clock and a count, so
// that no two writers (other processes, other threads) share one.
std::string PartialName(const std::string& file) {
    static std::atomic<uint64_t> count{0};
    std::random_device device;
    uint64_t bits = (uint64_t(device()) << 32) ^ device();
    bits ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9e3779b97f4a7c15u;
    bits += count.fetch_add(1) * 0xbf58476d1ce4e5b9u;
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%016llx.partial", static_cast<unsigned long long>(bits));
    return file + suffix;
}

// mkdir -p: each missing folder along the path.
bool MakeFolders(const std::string& path, std::string* error) {
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
    if (!failure) return true;
    *error = "could not make " + path + ": " + failure.message();
    return false;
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

std::string BaselineFolderIn(const std::string& dataFolder) {
    if (dataFolder.empty()) return "";
    std::string data = dataFolder;
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    return data + "/quorrel/baselines";
}

std::string BaselineFolder(std::string* why) {
    return BaselineFolderIn(platform::UserFolderPath(platform::UserFolder::Data, why));
}

std::string BaselineFile(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".json";
}

bool SaveBaseline(const std::string& folder, const std::string& name, const std::string& text,
                  std::string* error) {
    if (folder.empty()) {
        *error = "no folder for baselines";
        return false;
    }
    if (!MakeFolders(folder, error)) return false;
    const std::string file = BaselineFile(folder, name), partial = PartialName(file);
    FILE* out = std::fopen(partial.c_str(), "wb");
    bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out && std::fclose(out) != 0) written = false;
    if (!written) {
        *error = "could not write " + file + ": " + std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    // std::rename does not replace an existing file on every system; this does, in one step. Of
    // two writers at once, the last to rename wins, with its whole file.
    // Windows refuses to replace a file that another writer is replacing at that moment: such a
    // refusal passes within milliseconds, so it is tried again for a while.
    bool moved = false;
    for (int attempt = 0; attempt < 200 && !moved; ++attempt) {
        moved = MoveFileExA(partial.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!moved) {
        *error = "could not write " + file + ": it cannot be replaced";
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
