#pragma once
// What the benchmark's reports say about the machine, as only the operating system can tell it.
#include <string>

namespace platform {

// The processors in the form of Linux's /proc/cpuinfo: a "processor" line per logical processor,
// "model name" and, on x86, "flags" with the instruction sets by their Linux names ("sse2",
// "avx2", "avx512f"). Elsewhere made up from what the processor and the system say.
std::string ProcessorInfo();
// The operating system's name and release ("Linux 6.1.0-18-amd64", "Windows 10.0.19045").
std::string SystemName();
// The first core's caches by level ("L1d 48K, L1i 32K, L2 1280K, L3 49152K"); empty when
// the system does not say.
std::string CacheSizes();

// What the processor itself says, the same on every system it runs (platform/shared/Processor.cpp):
// its name ("AMD Ryzen 7 5800X 8-Core Processor") and its first core's caches in the form of
// CacheSizes. Empty where the processor does not tell (not x86, or no such leaf).
std::string ProcessorName();
std::string ProcessorCacheSizes();

} // namespace platform
