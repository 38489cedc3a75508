// The processor's name and caches as CPUID gives them, so that the Linux and the Windows build
// of the benchmark name the same machine the same way.
#include "platform/shared/Machine.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

#include <cstring>

namespace {

struct Registers {
    unsigned a = 0, b = 0, c = 0, d = 0;
};

Registers Cpuid(unsigned leaf, unsigned subleaf = 0) {
    Registers r;
    // Only leaves the processor has: a higher one answers with the last leaf's data.
    const unsigned highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (highest < leaf || !__get_cpuid_count(leaf, subleaf, &r.a, &r.b, &r.c, &r.d)) return Registers{};
    return r;
}

// Leaves 4 (Intel) and 0x8000001D (AMD) describe one cache per sub-leaf the same way.
std::string DescribedCaches(unsigned leaf) {
    std::string caches[3][3]; // by level 1..3, then data, instruction, unified
    bool any = false;
    for (unsigned index = 0; index < 16; ++index) {
        const Registers r = Cpuid(leaf, index);
        const unsigned type = r.a & 31;
        if (type == 0) break;
        const unsigned level = (r.a >> 5) & 7;
        if (level < 1 || level > 3 || type > 3) continue;
        const unsigned long long bytes = (((r.b >> 22) & 1023ull) + 1) * (((r.b >> 12) & 1023ull) + 1) *
                                         ((r.b & 4095ull) + 1) * (r.c + 1ull);
        caches[level - 1][type - 1] = std::to_string(bytes / 1024) + "K";
        any = true;
    }
    if (!any) return "";
    std::string out;
    const char* kinds[3] = {"d", "i", ""};
    for (int level = 0; level < 3; ++level)
        for (int kind = 0; kind < 3; ++kind)
            if (!caches[level][kind].empty())
                out += std::string(out.empty() ? "" : ", ") + "L" + std::to_string(level + 1) + kinds[kind] + " " +
                       caches[level][kind];
    return out;
}

// AMD's older leaves: L1 sizes in 0x80000005, L2 and L3 in 0x80000006.
std::string AmdCaches() {
    const Registers l1 = Cpuid(0x80000005), l2 = Cpuid(0x80000006);
    const unsigned sizes[4] = {l1.c >> 24, l1.d >> 24, l2.c >> 16, (l2.d >> 18) * 512};
    const char* names[4] = {"L1d", "L1i", "L2", "L3"};
    std::string out;
    for (int i = 0; i < 4; ++i)
        if (sizes[i] > 0) out += std::string(out.empty() ? "" : ", ") + names[i] + " " + std::to_string(sizes[i]) + "K";
    return out;
}

bool IsAmd() {
    const Registers vendor = Cpuid(0);
    char name[13] = {};
    std::memcpy(name, &vendor.b, 4);
    std::memcpy(name + 4, &vendor.d, 4);
    std::memcpy(name + 8, &vendor.c, 4);
    return std::strcmp(name, "AuthenticAMD") == 0 || std::strcmp(name, "HygonGenuine") == 0;
}

} // namespace

namespace platform {

std::string ProcessorName() {
    char brand[49] = {};
    for (unsigned i = 0; i < 3; ++i) {
        const Registers r = Cpuid(0x80000002 + i);
        std::memcpy(brand + 16 * i, &r, 16);
    }
    const std::string text = brand;
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string ProcessorCacheSizes() {
    if (!IsAmd()) return DescribedCaches(4);
    std::string caches = DescribedCaches(0x8000001D);
    return caches.empty() ? AmdCaches() : caches;
}

} // namespace platform

#else

namespace platform {

std::string ProcessorName() { return ""; }
std::string ProcessorCacheSizes() { return ""; }

} // namespace platform

#endif
