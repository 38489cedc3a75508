// The report as JSON, both ways, through nlohmann-json: the comparison reads back what a run
// wrote, so one library does both. Field names and order are the documented ones; the fields
// added later are read as optional, so older files still load.
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "tools/Report.h"

namespace {

using Json = nlohmann::ordered_json;

// Times to the microsecond and rates to the hundredth (steps of 1 / perUnit), as the table
// prints them. Dividing the rounded whole number gives the double nearest the decimal, which
// the library then prints as that decimal.
double Round(double value, double perUnit) {
    // Example: 16.66666 ms with perUnit 1000 rounds to 16667 and divides back to 16.667.
    return std::round(value * perUnit) / perUnit;
}

// Whole numbers as such (draw calls: 9, not 9.0).
Json Number(double value, double perUnit) {
    double rounded = Round(value, perUnit);
    // Whole results become integers, so JSON holds 9 rather than 9.0. The 1e15 bound keeps the
    // cast inside long long and inside the range where doubles hold integers exactly.
    if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15)
        return Json(static_cast<long long>(rounded));
    return Json(rounded);
}

Json RunJson(const RunResult& run) {
    // device_settings is always written, but may be an empty object; only the fields a run has are
    // put in it.
    Json settings = Json::object();
    if (!run.directXDevice.empty()) settings["device"] = run.directXDevice;
    if (!run.deviceRule.empty()) settings["device_rule"] = run.deviceRule;
    // A negative thread count means no software-device settings were recorded, so none are
    // written. The queue is written only when it is known, that is, zero or more.
    if (run.deviceThreads >= 0) {
        settings["threads"] = run.deviceThreads;
        settings["instruction_set"] = run.instructionSet;
        settings["cache_kib"] = run.deviceCacheKib;
        if (run.deviceQueue >= 0) settings["queued_frames"] = run.deviceQueue;
    }
    Json frames = Json::array();
    for (double ms : run.frameMs)
        frames.push_back(Round(ms, 1000));
    // Keys are written in this order because ordered_json keeps insertion order. ReadRun looks
    // each one up by name, so their order does not matter for reading back.
    return Json{{"backend", run.backend},
                {"device", run.device},
                {"format", run.format},
                {"window", run.window},
                {"width", run.width},
                {"height", run.height},
                {"sprites", run.sprites},
                {"frames", run.stats.frames},
                {"warmup", run.warmup},
                {"seed", run.seed},
                {"mean_ms", Round(run.stats.meanMs, 1000)},
                {"median_ms", Round(run.stats.medianMs, 1000)},
                {"p95_ms", Round(run.stats.p95Ms, 1000)},
                {"p99_ms", Round(run.stats.p99Ms, 1000)},
                {"max_ms", Round(run.stats.maxMs, 1000)},
                {"fps", Round(run.stats.fps, 100)},
                {"draw_calls", Number(run.drawCalls, 100)},
                {"search", run.search},
                {"low_1pct_fps", Round(run.stats.low1Fps, 100)},
                {"low_0_1pct_fps", Round(run.stats.low01Fps, 100)},
                {"device_settings", settings},
                {"driver", run.driver},
                {"scene", run.scene},
                {"scene_options", run.sceneOptions},
                {"frame_ms", frames}};
}

// Reading: each getter names the field it failed on.
struct Reader {
    // Each failing getter overwrites this message and returns false, so after a chain of calls it
    // names the first field that failed.
    std::string* error;

    // Gives null for an absent field. The message is set only when the field is required, so an
    // absent optional field leaves an earlier message in place.
    const Json* Field(const Json& object, const char* name, bool required) {
        auto it = object.find(name);
        if (it == object.end()) {
            if (required) *error = std::string("missing field '") + name + "'";
            return nullptr;
        }
        return &*it;
    }
    bool Text(const Json& object, const char* name, std::string* out, bool required = true) {
        const Json* field = Field(object, name, required);
        // An absent optional field succeeds and leaves *out as it was, so the caller's default
        // stands.
        if (!field) return !required;
        if (!field->is_string()) return Wrong(name, "text");
        *out = field->get<std::string>();
        return true;
    }
    bool Real(const Json& object, const char* name, double* out, bool required = true) {
        const Json* field = Field(object, name, required);
        if (!field) return !required;
        if (!field->is_number()) return Wrong(name, "a number");
        *out = field->get<double>();
        return true;
    }
    bool Whole(const Json& object, const char* name, long long low, long long high, long long* out,
               bool required = true) {
        const Json* field = Field(object, name, required);
        if (!field) return !required;
        // Only JSON integers pass: 3.0 is refused as not a whole number, even though its value is
        // whole.
        if (!field->is_number_integer()) return Wrong(name, "a whole number");
        long long value = field->get<long long>();
        if (value < low || value > high) {
            *error = std::string("field '") + name + "' is out of range (" + std::to_string(low) + " to " +
                     std::to_string(high) + ")";
            return false;
        }
        *out = value;
        return true;
    }
    bool Wrong(const char* name, const char* expected) {
        *error = std::string("field '") + name + "' is not " + expected;
        return false;
    }
};

// The checks run in order and stop at the first failure. The required fields come first; the
// later, optional ones keep the defaults RunResult gives them when absent.
bool ReadRun(const Json& item, RunResult* run, Reader& read) {
    if (!item.is_object()) return read.Wrong("runs", "a list of objects");
    long long width = 0, height = 0, sprites = 0, frames = 0, seed = 0;
    if (!read.Text(item, "backend", &run->backend) || !read.Text(item, "device", &run->device) ||
        !read.Text(item, "format", &run->format) || !read.Text(item, "window", &run->window) ||
        !read.Whole(item, "width", 0, 1 << 20, &width) || !read.Whole(item, "height", 0, 1 << 20, &height) ||
        !read.Whole(item, "sprites", 0, 1 << 30, &sprites) ||
        !read.Whole(item, "frames", 0, std::numeric_limits<int>::max(), &frames) || !read.Text(item, "warmup", &run->warmup) ||
        !read.Whole(item, "seed", 0, 4294967295LL, &seed) ||
        !read.Real(item, "mean_ms", &run->stats.meanMs) ||
        !read.Real(item, "median_ms", &run->stats.medianMs) ||
        !read.Real(item, "p95_ms", &run->stats.p95Ms) || !read.Real(item, "p99_ms", &run->stats.p99Ms) ||
        !read.Real(item, "max_ms", &run->stats.maxMs) || !read.Real(item, "fps", &run->stats.fps) ||
        !read.Real(item, "draw_calls", &run->drawCalls) ||
        !read.Real(item, "low_1pct_fps", &run->stats.low1Fps, false) ||
        !read.Real(item, "low_0_1pct_fps", &run->stats.low01Fps, false) ||
        !read.Text(item, "driver", &run->driver, false) || !read.Text(item, "scene", &run->scene, false) ||
        !read.Text(item, "scene_options", &run->sceneOptions, false))
        return false;
    // An absent scene keeps the default "sprites", but one present and empty is refused.
    if (run->scene.empty()) return read.Wrong("scene", "a scene's name");
    // These narrowing casts cannot overflow, because Whole has already checked each value against
    // its range.
    run->width = int(width);
    run->height = int(height);
    run->sprites = int(sprites);
    run->stats.frames = int(frames);
    run->seed = unsigned(seed);
    auto search = item.find("search");
    if (search != item.end()) {
        if (!search->is_boolean()) return read.Wrong("search", "true or false");
        run->search = search->get<bool>();
    }
    auto settings = item.find("device_settings");
    if (settings != item.end()) {
        if (!settings->is_object()) return read.Wrong("device_settings", "an object");
        // These defaults carry over when a field is absent: -1 threads means no software-device
        // settings, and -1 queued means the queue is unknown.
        long long threads = -1, cacheKib = 0, queued = -1;
        if (!read.Text(*settings, "device", &run->directXDevice, false) ||
            !read.Text(*settings, "device_rule", &run->deviceRule, false) ||
            !read.Whole(*settings, "threads", 0, 1024, &threads, false) ||
            !read.Text(*settings, "instruction_set", &run->instructionSet, false) ||
            !read.Whole(*settings, "cache_kib", 0, 1 << 20, &cacheKib, false) ||
            !read.Whole(*settings, "queued_frames", 0, 2, &queued, false))
            return false;
        run->deviceQueue = int(queued);
        run->deviceThreads = int(threads);
        run->deviceCacheKib = int(cacheKib);
        // Any device name outside the three known ones is refused, so RowName and the table only
        // see known values.
        if (!run->directXDevice.empty() && run->directXDevice != "system" && run->directXDevice != "software" &&
            run->directXDevice != "opengl")
            return read.Wrong("device", "system, software or opengl");
    }
    // Files from before the device was named come from our software device, the only one then.
    if (run->backend == "dx" && run->directXDevice.empty()) run->directXDevice = "software";
    auto frameTimes = item.find("frame_ms");
    if (frameTimes != item.end()) {
        if (!frameTimes->is_array()) return read.Wrong("frame_ms", "a list");
        for (const Json& ms : *frameTimes) {
            if (!ms.is_number() || !std::isfinite(ms.get<double>()) || ms.get<double>() < 0)
                return read.Wrong("frame_ms", "a list of times");
            run->frameMs.push_back(ms.get<double>());
        }
        // When frame times are present, there must be exactly one per counted frame. Example:
        // frames 600 with 599 times fails.
        if (run->frameMs.size() != size_t(run->stats.frames)) {
            *read.error = "field 'frame_ms' holds " + std::to_string(run->frameMs.size()) + " times for " +
                          std::to_string(run->stats.frames) + " frames";
            return false;
        }
    }
    return true;
}

} // namespace

std::string FormatJson(const BenchReport& report) {
    const MachineInfo& machine = report.machine;
    // A search with a negative sprite count is written with sprites null.
    Json runs = Json::array(), skipped = Json::array(), searches = Json::array();
    for (const RunResult& run : report.runs)
        runs.push_back(RunJson(run));
    for (const SkippedBackend& one : report.skipped)
        skipped.push_back(Json{{"backend", one.backend}, {"reason", one.reason}});
    for (const SearchOutcome& search : report.searches)
        searches.push_back(Json{{"backend", search.backend},
                                {"target_fps", Round(search.targetFps, 100)},
                                {"sprites", search.sprites < 0 ? Json(nullptr) : Json(search.sprites)}});
    Json scores = Json::array();
    for (const SuiteScoreResult& score : report.scores)
        scores.push_back(Json{{"backend", score.backend},
                              {"directx_device", score.directXDevice},
                              {"score", Round(score.score, 100)},
                              {"scenes", score.scenes}});
    Json out{{"version", report.version},
             {"machine", Json{{"cpu", machine.cpu},
                              {"cores", machine.cores},
                              {"system", machine.system},
                              {"instruction_sets", machine.instructionSets},
                              {"caches", machine.caches},
                              {"display_server", machine.displayServer}}},
             {"runs", runs},
             {"skipped", skipped},
             {"searches", searches},
             {"scores", scores}};
    // Bytes that are not UTF-8 (a driver's odd name) become U+FFFD rather than failing the file.
    return out.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool ReadJson(const std::string& text, BenchReport* report, std::string* error) {
    // With exceptions off, a parse failure gives a discarded value instead of throwing.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        *error = "not JSON";
        return false;
    }
    if (!root.is_object()) {
        *error = "not a quorrel-bench report";
        return false;
    }
    Reader read{error};
    // Results go into a local report, and *report is assigned only at the end, so on any failure
    // it is left unchanged.
    BenchReport result;
    const Json* machine = read.Field(root, "machine", true);
    if (!machine) return false;
    if (!machine->is_object()) return read.Wrong("machine", "an object");
    long long cores = 0;
    // Only machine, runs and scores are read back; skipped and searches stay empty in the result.
    if (!read.Text(root, "version", &result.version, false) ||
        !read.Text(*machine, "cpu", &result.machine.cpu) ||
        !read.Whole(*machine, "cores", 0, 1 << 20, &cores) ||
        !read.Text(*machine, "system", &result.machine.system, false) ||
        !read.Text(*machine, "caches", &result.machine.caches, false) ||
        !read.Text(*machine, "display_server", &result.machine.displayServer, false))
        return false;
    result.machine.cores = int(cores);
    auto sets = machine->find("instruction_sets");
    if (sets != machine->end()) {
        if (!sets->is_array()) return read.Wrong("instruction_sets", "a list");
        for (const Json& set : *sets) {
            if (!set.is_string()) return read.Wrong("instruction_sets", "a list of names");
            result.machine.instructionSets.push_back(set.get<std::string>());
        }
    }
    const Json* runs = read.Field(root, "runs", true);
    if (!runs) return false;
    if (!runs->is_array()) return read.Wrong("runs", "a list");
    for (const Json& item : *runs) {
        RunResult run;
        if (!ReadRun(item, &run, read)) {
            *error = "run " + std::to_string(result.runs.size() + 1) + ": " + *error;
            return false;
        }
        result.runs.push_back(run);
    }
    auto scores = root.find("scores");
    if (scores != root.end()) {
        if (!scores->is_array()) return read.Wrong("scores", "a list");
        for (const Json& item : *scores) {
            SuiteScoreResult score;
            if (!item.is_object()) return read.Wrong("scores", "a list of objects");
            if (!read.Text(item, "backend", &score.backend) ||
                !read.Text(item, "directx_device", &score.directXDevice, false) ||
                !read.Real(item, "score", &score.score))
                return false;
            auto scenes = item.find("scenes");
            // Unlike other later fields, scenes is required in every score entry: a missing list
            // is refused.
            if (scenes == item.end() || !scenes->is_array()) return read.Wrong("scenes", "a list");
            for (const Json& scene : *scenes) {
                if (!scene.is_string()) return read.Wrong("scenes", "a list of scenes");
                score.scenes.push_back(scene.get<std::string>());
            }
            result.scores.push_back(score);
        }
    }
    *report = result;
    return true;
}
