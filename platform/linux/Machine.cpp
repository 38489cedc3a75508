/*
 * Reports the machine as text: the raw contents of /proc/cpuinfo, the kernel's name and release
 * from uname, and the sizes of the first-level data and instruction caches and the second- and
 * third-level caches, as sysconf reports them.
 */
#include "platform/shared/Machine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace platform {

std::string ProcessorInfo() {
    std::ifstream file("/proc/cpuinfo");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string SystemName() {
    struct utsname name;
    // A failed uname gives an empty name, never a partly filled one.
    if (uname(&name) != 0) return "";
    return std::string(name.sysname) + " " + name.release;
}

// Virtual machines often hide the caches' sysfs folder; the C library asks the processor itself.
std::string CacheSizes() {
    const struct {
        const char* label;
        int name;
    } levels[] = {{"L1d", _SC_LEVEL1_DCACHE_SIZE},
                  {"L1i", _SC_LEVEL1_ICACHE_SIZE},
                  {"L2", _SC_LEVEL2_CACHE_SIZE},
                  {"L3", _SC_LEVEL3_CACHE_SIZE}};
    std::string caches;
    for (const auto& level : levels) {
        long bytes = sysconf(level.name);
        // Levels that sysconf does not know come back as 0 or -1 and are left out. For example,
        // 32768 bytes becomes "L1d 32K".
        if (bytes > 0)
            caches += std::string(caches.empty() ? "" : ", ") + level.label + " " +
                      std::to_string(bytes / 1024) + "K";
    }
    return caches;
}

} // namespace platform
