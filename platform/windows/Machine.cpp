#include "platform/shared/Machine.h"

#include <cpuid.h>

#include <vector>

#include "platform/shared/Windows.h"

namespace {

struct Registers {
    unsigned a = 0, b = 0, c = 0, d = 0;
};

Registers Cpuid(unsigned leaf, unsigned subleaf = 0) {
    Registers r;
    if (!__get_cpuid_count(leaf, subleaf, &r.a, &r.b, &r.c, &r.d)) return Registers{};
    return r;
}

// The processor's instruction sets by the names Linux gives them.
std::string Flags() {
    const Registers basic = Cpuid(1);
    const Registers extended = Cpuid(0).a >= 7 ? Cpuid(7) : Registers{};
    const struct {
        const char* name;
        bool present;
    } sets[] = {{"sse2", ((basic.d >> 26) & 1) != 0},        {"sse4_2", ((basic.c >> 20) & 1) != 0},
                {"avx", ((basic.c >> 28) & 1) != 0},         {"fma", ((basic.c >> 12) & 1) != 0},
                {"avx2", ((extended.b >> 5) & 1) != 0},      {"avx512f", ((extended.b >> 16) & 1) != 0},
                {"avx512bw", ((extended.b >> 30) & 1) != 0}, {"avx512vl", ((extended.b >> 31) & 1) != 0}};
    std::string flags;
    for (const auto& set : sets)
        if (set.present) flags += std::string(flags.empty() ? "" : " ") + set.name;
    return flags;
}

} // namespace

namespace platform {

std::string ProcessorInfo() {
    SYSTEM_INFO system;
    GetNativeSystemInfo(&system);
    const std::string brand = ProcessorName(), flags = Flags();
    std::string text;
    for (DWORD i = 0; i < system.dwNumberOfProcessors; ++i) {
        text += "processor\t: " + std::to_string(i) + "\n";
        if (!brand.empty()) text += "model name\t: " + brand + "\n";
        text += "flags\t\t: " + flags + "\n\n";
    }
    return text;
}

std::string SystemName() {
    // GetVersionEx answers as the program's manifest allows; ntdll tells the real release.
    typedef LONG(WINAPI * GetVersionFunction)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto getVersion = ntdll ? reinterpret_cast<GetVersionFunction>(
                                  reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                            : nullptr;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!getVersion || getVersion(&version) != 0) return "Windows";
    return "Windows " + std::to_string(version.dwMajorVersion) + "." +
           std::to_string(version.dwMinorVersion) + "." + std::to_string(version.dwBuildNumber);
}

std::string CacheSizes() {
    DWORD bytes = 0;
    GetLogicalProcessorInformation(nullptr, &bytes);
    if (bytes == 0) return "";
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(bytes /
                                                              sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!GetLogicalProcessorInformation(entries.data(), &bytes)) return "";
    // The first core's: the caches whose processor mask holds processor 0, by level.
    std::string caches;
    for (int level = 1; level <= 3; ++level) {
        for (const auto& entry : entries) {
            if (entry.Relationship != RelationCache || !(entry.ProcessorMask & 1) ||
                entry.Cache.Level != level)
                continue;
            const char* kind = entry.Cache.Type == CacheData          ? "d"
                               : entry.Cache.Type == CacheInstruction ? "i"
                                                                      : "";
            caches += std::string(caches.empty() ? "" : ", ") + "L" + std::to_string(level) + kind + " " +
                      std::to_string(entry.Cache.Size / 1024) + "K";
        }
    }
    return caches;
}

} // namespace platform
