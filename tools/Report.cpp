/*
 * Turns a BenchReport into text for people and for spreadsheets, and gathers the machine
 * description that heads it. MachineFromCpuinfo parses cpuinfo text into a model name, a core
 * count and the noted instruction sets. ThisMachine puts the platform's processor name and cache
 * sizes over that, falling back first to sysfs and then to a second platform source for the
 * caches. FormatTable writes a machine line, each distinct set-up once, the skipped back ends, one
 * fixed-width row per run, then search outcomes and suite scores. FormatCsv builds its header and
 * every line from the same field lists, so names and values always line up.
 */
#include "tools/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/shared/Machine.h"

namespace {

// Formats one double with a printf pattern; anything longer than 63 characters is cut to fit the
// buffer.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

std::string Ms(double value) {
    return Format("%.3f", value);
}
std::string Fps(double value) {
    return Format("%.2f", value);
}
// Whole counts print as such (9, not 9.00); an uneven split of frames keeps two decimals.
std::string Calls(double value) {
    return Format(value == std::floor(value) ? "%.0f" : "%.2f", value);
}

// Strips leading spaces and tabs and trailing spaces, tabs and carriage returns; all-blank text
// gives an empty string. Example: "  model name\t" becomes "model name".
std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// One named column: CSV takes the name for its header and the text for each line.
struct Field {
    const char* name;
    std::string text;
    bool quoted; // a string in JSON
};

// The run's columns in CSV order, with numbers formatted as the table prints them: milliseconds to
// three places, rates to two. frames comes from stats, not from frameMs. Frame times, device
// settings and the driver are not among these columns.
std::vector<Field> RunFields(const RunResult& run) {
    return {
        {"backend", run.backend, true},
        {"device", run.device, true},
        {"format", run.format, true},
        {"window", run.window, true},
        {"width", std::to_string(run.width), false},
        {"height", std::to_string(run.height), false},
        {"sprites", std::to_string(run.sprites), false},
        {"frames", std::to_string(run.stats.frames), false},
        {"warmup", run.warmup, true},
        {"seed", std::to_string(run.seed), false},
        {"mean_ms", Ms(run.stats.meanMs), false},
        {"median_ms", Ms(run.stats.medianMs), false},
        {"p95_ms", Ms(run.stats.p95Ms), false},
        {"p99_ms", Ms(run.stats.p99Ms), false},
        {"max_ms", Ms(run.stats.maxMs), false},
        {"fps", Fps(run.stats.fps), false},
        {"draw_calls", Calls(run.drawCalls), false},
        {"search", run.search ? "true" : "false", false},
        {"low_1pct_fps", Fps(run.stats.low1Fps), false},
        {"low_0_1pct_fps", Fps(run.stats.low01Fps), false},
        {"scene", run.scene, true},
        {"scene_options", run.sceneOptions, true},
    };
}

// The instruction sets that decide how fast the software device and the drivers draw.
const char* const kNotedInstructionSets[] = {"sse2",     "sse4_2",   "avx",  "avx2",  "fma", "avx512f",
                                             "avx512bw", "avx512vl", "neon", "asimd", "sve"};

// The machine's columns that lead every CSV line; instruction sets, caches and display server are
// left out.
std::vector<Field> MachineFields(const MachineInfo& machine) {
    return {{"cpu", machine.cpu, true},
            {"cores", std::to_string(machine.cores), false},
            {"system", machine.system, true}};
}

} // namespace

// Each line is split at its first colon into a trimmed key and the rest. Lines with no colon, such
// as the blank lines between cores, are skipped. Example: three "processor : n" lines give cores
// 3.
MachineInfo MachineFromCpuinfo(const std::string& cpuinfo) {
    MachineInfo machine;
    std::istringstream lines(cpuinfo);
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = Trim(line.substr(0, colon));
        if (key == "processor") ++machine.cores;
        // x86 names them "flags", ARM "Features"; the first core speaks for all.
        if ((key == "flags" || key == "Features") && machine.instructionSets.empty()) {
            // The list is split on whitespace and each noted set is matched as a whole word, so
            // "avx512f" does not match inside a longer flag. The result follows
            // kNotedInstructionSets' order, not the file's.
            std::istringstream words(line.substr(colon + 1));
            std::vector<std::string> present{std::istream_iterator<std::string>(words), {}};
            for (const char* name : kNotedInstructionSets)
                if (std::find(present.begin(), present.end(), name) != present.end())
                    machine.instructionSets.push_back(name);
        }
        // The first of these keys to appear sets the name; later lines never overwrite it.
        if (machine.cpu.empty() && (key == "model name" || key == "Model" || key == "Hardware"))
            machine.cpu = Trim(line.substr(colon + 1));
    }
    // A text with no model line gives "unknown" rather than an empty name.
    if (machine.cpu.empty()) machine.cpu = "unknown";
    return machine;
}

std::string CachesFromSysfs(const std::string& cacheFolder) {
    // A missing or unreadable file leaves text empty, because getline on a failed stream reads
    // nothing.
    auto read = [](const std::string& path) {
        std::ifstream file(path);
        std::string text;
        std::getline(file, text);
        return Trim(text);
    };
    std::vector<std::pair<std::string, std::string>> caches; // (level and kind, size)
    // Walks index0, index1 and so on, stopping at the first folder that lacks a level or a size,
    // or after 16 folders.
    for (int index = 0; index < 16; ++index) {
        const std::string folder = cacheFolder + "/index" + std::to_string(index);
        const std::string level = read(folder + "/level"), size = read(folder + "/size");
        if (level.empty() || size.empty()) break;
        const std::string type = read(folder + "/type");
        // Unified caches get no letter: level 2 of type "Unified" gives "L2".
        const char* kind = type == "Data" ? "d" : type == "Instruction" ? "i" : "";
        caches.push_back({"L" + level + kind, size});
    }
    // The sort is on text, so L1d comes before L1i, which comes before L2. Levels order correctly
    // only while they are single digits.
    std::sort(caches.begin(), caches.end());
    std::string out;
    for (const auto& cache : caches)
        out += (out.empty() ? "" : ", ") + cache.first + " " + cache.second;
    return out;
}

// Later sources override earlier ones: the cpuinfo model is replaced by ProcessorName when that is
// non-empty. Caches come from the first of three sources that gives any text.
MachineInfo ThisMachine() {
    MachineInfo machine = MachineFromCpuinfo(platform::ProcessorInfo());
    machine.system = platform::SystemName();
    // The processor's own word first, so that both systems' builds describe it alike.
    const std::string name = platform::ProcessorName();
    if (!name.empty()) machine.cpu = name;
    machine.caches = platform::ProcessorCacheSizes();
    if (machine.caches.empty()) machine.caches = CachesFromSysfs("/sys/devices/system/cpu/cpu0/cache");
    if (machine.caches.empty()) machine.caches = platform::CacheSizes();
    return machine;
}

// Escapes byte by byte. Bytes are read as unsigned so that 0x80 and above reach the pass-through
// branch rather than counting as negative values below 0x20.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string CsvField(const std::string& text) {
    // Text free of commas, quotes and line breaks passes through bare. Otherwise it is wrapped in
    // quotes with each quote doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The header line comes from a default RunResult and uses only its names, so the header and the
// rows share one column order. An empty report gives just the header.
std::string FormatCsv(const BenchReport& report) {
    auto line = [&](const RunResult& run, bool header) {
        std::vector<Field> fields = MachineFields(report.machine);
        for (Field& field : RunFields(run))
            fields.push_back(field);
        std::string out;
        for (size_t i = 0; i < fields.size(); ++i)
            out +=
                std::string(i ? "," : "") + (header ? std::string(fields[i].name) : CsvField(fields[i].text));
        return out + "\n";
    };
    std::string out = line(RunResult(), true);
    for (const RunResult& run : report.runs)
        out += line(run, false);
    return out;
}

// A dx run on the "opengl" device in a mixed report is "dx-gl". Any device other than "system" or
// "opengl", including "software", gets "-soft".
std::string RowName(const RunResult& run, bool severalDevices) {
    if (!severalDevices || run.directXDevice.empty()) return run.backend;
    if (run.directXDevice == "system") return run.backend + "-sys";
    return run.backend + (run.directXDevice == "opengl" ? "-gl" : "-soft");
}

// Compares every pair of runs, so the cost grows with the square of the run count. Runs with no
// DirectX device never count: OpenGL runs plus one DirectX device make one device.
bool HoldsSeveralDevices(const BenchReport& report) {
    for (const RunResult& a : report.runs)
        for (const RunResult& b : report.runs)
            if (!a.directXDevice.empty() && !b.directXDevice.empty() && a.directXDevice != b.directXDevice)
                return true;
    return false;
}

std::string FormatTable(const BenchReport& report) {
    const bool severalDevices = HoldsSeveralDevices(report);
    std::string out =
        "machine: " + report.machine.cpu + ", " + std::to_string(report.machine.cores) + " cores";
    if (!report.machine.system.empty()) out += ", " + report.machine.system;
    if (!report.machine.displayServer.empty()) out += ", " + report.machine.displayServer;
    if (!report.version.empty()) out += ", quorrel-bench " + report.version;
    out += "\n";
    // Each back end's set-up once, before its rows.
    std::string described;
    for (const RunResult& run : report.runs) {
        const std::string device = run.directXDevice.empty() ? "" : run.directXDevice + " device: ";
        std::string setup = RowName(run, severalDevices) + ": " + device + run.device + ", " + run.format + ", " + run.window + " " +
                            std::to_string(run.width) + "x" + std::to_string(run.height) + ", seed " +
                            std::to_string(run.seed) + ", warm-up " + run.warmup;
        if (!run.deviceRule.empty()) setup += " (" + run.deviceRule + ")";
        // described collects the set-up lines already written, so runs that share a set-up print
        // it once.
        if (described.find(setup + "\n") == std::string::npos) {
            described += setup + "\n";
            out += setup + "\n";
        }
    }
    for (const SkippedBackend& skipped : report.skipped)
        out += skipped.backend + ": unavailable: " + skipped.reason + "\n";

    // The scene is named on each row when the rows are not all one scene with one set of options
    // (the count aside: it has its own column).
    auto withoutCount = [](const RunResult& run) {
        // A leading colon lets a first option match too. Example: "size=32:count=2000:seed=1"
        // becomes ":size=32:seed=1". When count is last, the second find gives npos and erase
        // removes the rest of the text.
        std::string options = ":" + run.sceneOptions;
        const size_t at = options.find(":count=");
        if (at != std::string::npos) options.erase(at, options.find(':', at + 1) - at);
        return run.scene + options;
    };
    bool severalScenes = false;
    for (const RunResult& run : report.runs)
        severalScenes = severalScenes || withoutCount(run) != withoutCount(report.runs[0]);
    char line[512];
    std::snprintf(line, sizeof(line), "%-7s %7s %7s %9s %9s %9s %9s %9s %9s %9s %9s %6s\n", "backend",
                  "sprites", "frames", "mean ms", "median", "p95", "p99", "max", "fps", "1% low", "0.1% low",
                  "calls");
    out += line;
    for (const RunResult& run : report.runs) {
        std::snprintf(
            line, sizeof(line), "%-7s %7d %7d %9.3f %9.3f %9.3f %9.3f %9.3f %9.2f %9.2f %9.2f %6s%s\n",
            RowName(run, severalDevices).c_str(), run.sprites, run.stats.frames, run.stats.meanMs, run.stats.medianMs,
            run.stats.p95Ms, run.stats.p99Ms, run.stats.maxMs, run.stats.fps, run.stats.low1Fps,
            run.stats.low01Fps, Calls(run.drawCalls).c_str(), run.search ? "  (search)" : "");
        // The scene after the numbers, so that the columns stay where scripts expect them.
        if (severalScenes) {
            // Copies the row without its newline, so the scene can be appended on the same line.
            out.append(line, std::strlen(line) - 1);
            out += "  " + run.scene + (run.sceneOptions.empty() ? "" : ":" + run.sceneOptions) + "\n";
            continue;
        }
        out += line;
    }
    for (const SearchOutcome& search : report.searches) {
        // A negative count is the marker for a search that found no count reaching the rate.
        if (search.sprites < 0)
            out += search.backend + ": no sprite count reaches " + Fps(search.targetFps) + " fps\n";
        else
            out += search.backend + ": " + std::to_string(search.sprites) + " sprites keep at least " +
                   Fps(search.targetFps) + " fps\n";
    }
    for (const SuiteScoreResult& score : report.scores) {
        std::string scenes;
        for (const std::string& scene : score.scenes)
            scenes += (scenes.empty() ? "" : ", ") + scene.substr(0, scene.find(':'));
        out += "score " + score.backend + (score.directXDevice.empty() ? "" : " (" + score.directXDevice + ")") +
               ": " + Fps(score.score) + " (geometric mean of the fps of " + std::to_string(score.scenes.size()) +
               " scenes: " + scenes + ")\n";
    }
    return out;
}
