// The settings reader on a file of fuzzed content: the program's own lookups and lookups of
// sections and keys named in the file, into buffers of many sizes, small ones included.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/KIniFile.h"
#include "fuzz/Fail.h"
#include "fuzz/TempInputFile.h"

namespace {

using fuzz::Fail;

using Lookup = std::pair<std::string, std::string>; // section, key

// Up to eight keys named in the input, each with the section named last before it.
std::vector<Lookup> LookupsNamedIn(const uint8_t* data, size_t size) {
    std::vector<Lookup> lookups;
    std::string section;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size() && lookups.size() < 8) {
        size_t end = text.find_first_of(std::string("\r\n\0", 3), start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.find(']');
            section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else if (line.find('=') != std::string::npos) {
            lookups.emplace_back(section, line.substr(0, line.find('=')));
        }
    }
    return lookups;
}

// Every buffer size answers the same lookup: found or not alike, and the value cut to fit.
void CheckLookup(KIniFile& ini, bool loaded, const Lookup& lookup) {
    const char* section = lookup.first.c_str();
    const char* key = lookup.second.c_str();
    char whole[1024];
    const bool found = ini.GetString(section, key, whole, sizeof whole);
    if (found && std::strlen(whole) >= 256) Fail("a value fits one line");

    for (int outSize : {0, 1, 2, 3, 8, 255, 256, 257}) {
        // Exactly outSize bytes, so a write past the end is caught.
        std::unique_ptr<char[]> out(new char[size_t(outSize)]);
        const bool got = ini.GetString(section, key, out.get(), outSize);
        if (outSize < 2) {
            if (got) Fail("no value fits fewer than 2 bytes");
            continue;
        }
        if (got != found) Fail("the buffer's size does not decide whether a key is found");
        if (std::memchr(out.get(), 0, size_t(outSize)) == nullptr) Fail("the value is terminated");
        if (found && std::strncmp(out.get(), whole, size_t(outSize - 1)) != 0) Fail("a short buffer holds the value's start");
    }

    const int value = ini.GetInt(section, key, -7);
    if (!found && value != (loaded ? -7 : 0)) Fail("a missing key gives the default, or 0 with nothing loaded");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::TempInputFile file;
    KIniFile ini;
    const bool loaded = ini.Load(file.Write(data, size));
    if (loaded != (size > 0)) Fail("a file loads exactly when it is not empty");

    std::vector<Lookup> lookups = LookupsNamedIn(data, size);
    lookups.emplace_back("options", "fullscreen");
    lookups.emplace_back("options", "opengl");
    lookups.emplace_back("", "");
    for (const Lookup& lookup : lookups) CheckLookup(ini, loaded, lookup);

    char out[16];
    if (ini.GetString(nullptr, "opengl", out, sizeof out) || ini.GetString("options", nullptr, out, sizeof out))
        Fail("a null name finds nothing");
    ini.Free();
    for (const Lookup& lookup : lookups) {
        if (ini.GetString(lookup.first.c_str(), lookup.second.c_str(), out, sizeof out)) Fail("a freed file finds nothing");
        if (ini.GetInt(lookup.first.c_str(), lookup.second.c_str(), -7) != 0) Fail("a freed file reads 0");
    }
    return 0;
}
