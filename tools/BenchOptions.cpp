/*
 * Turns quorrel-bench's arguments into a BenchOptions and builds its help text. Parsing starts
 * from the struct's defaults; a leading "compare" first takes two file names, after which only the
 * comparison's options are accepted. Each remaining argument is a flag, a valued option whose
 * value follows '=' or comes as the next argument, or an error, and the strict number parsers here
 * check every value's text and range. Checks that join several options run after the loop, so
 * their order on the line does not matter, and the caller's options are written only on success.
 */
#include "tools/BenchOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/shared/UserFolders.h"
#include "platform/shared/Windows.h"
#include "tools/Baselines.h"

namespace {

// Upper bound for --frames, --lose-device-every and warm-up frames; --warmup in seconds has its
// own cap.
const int kMaxFrames = 10000000;
const double kMaxWarmupSeconds = 3600;

// A whole decimal number in [low, high], nothing else in the text.
bool ParseInteger(const std::string& text, long long low, long long high, long long* value) {
    // The first character must be a digit or '-', since strtoll would otherwise skip leading
    // spaces and take a '+': " 5" and "+5" fail. Clearing errno lets an out-of-range number,
    // reported as ERANGE, fail, and *end rejects trailing text such as "12x"; a lone "-" converts
    // nothing and fails there too.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) return false;
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// A finite decimal number written plainly (no hex, no "inf", no exponent surprises).
bool ParseDecimal(const std::string& text, double* value) {
    if (text.empty()) return false;
    // Only digits and '.' pass, so signs, exponents, hex, spaces, "inf" and "nan" never reach
    // strtod and every accepted value is zero or more; "." alone or "1.2.3" still fails on *end.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

// Splits on commas, each item a count from 0 to kMaxSpriteCount: "2000,10000" gives {2000, 10000}.
// An empty item, as in "1,,2" or a trailing comma, fails in ParseInteger, and *counts changes only
// when every item passes; repeated counts are kept.
bool ParseSpriteList(const std::string& text, std::vector<int>* counts) {
    std::vector<int> parsed;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long long count = 0;
        if (!ParseInteger(item, 0, kMaxSpriteCount, &count)) return false;
        parsed.push_back(int(count));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    *counts = parsed;
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test comes first so the offset cannot underflow when the tail is longer than the
    // text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

const char* BackendName(Backend backend) {
    // Any value other than OpenGL is named as DirectX.
    return backend == Backend::OpenGL ? "gl" : "dx";
}

int ScreenshotFormatForFile(const std::string& fileName) {
    // Lower-casing first makes "Shot.JPEG" give 1 like "shot.jpeg"; a name without the dot, such
    // as "png", gives -1.
    std::string name = Lower(fileName);
    if (EndsWith(name, ".bmp")) return 0;
    if (EndsWith(name, ".jpg") || EndsWith(name, ".jpeg")) return 1;
    if (EndsWith(name, ".tga")) return 2;
    if (EndsWith(name, ".png")) return 3;
    return -1;
}

bool ParseBenchOptions(const std::vector<std::string>& args, BenchOptions* options, std::string* error) {
    // Filled from the defaults and copied to *options only at the end, so a failure leaves the
    // caller's options untouched.
    BenchOptions result;
    // The comparison of two files: their names first, then the comparison's own options.
    size_t first = 0;
    if (!args.empty() && args[0] == "compare") {
        result.compare = true;
        // At most the arguments at 1 and 2 become the files, stopping at the first one starting
        // with '-', and first ends where the options begin. With "compare a.json --threshold 3"
        // only compareA is set and the check below fails; a third file name is later read as an
        // unknown option.
        for (first = 1; first < args.size() && first < 3; ++first) {
            if (args[first].compare(0, 1, "-") == 0) break;
            (first == 1 ? result.compareA : result.compareB) = args[first];
        }
        if (result.compareB.empty()) {
            *error = "compare needs two files: quorrel-bench compare A.json B.json";
            return false;
        }
    }
    for (size_t i = first; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        size_t equals = name.find('=');
        // Only a "--" name splits at its first '=', so "--json=out.json" gives the value out.json
        // and "--json=" an empty one; "-h=1" stays whole and is unknown.
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }

        // Flags take no value, so "--quiet=1" fails. Repeats are allowed, and of --window and
        // --fullscreen the last one given wins.
        auto flag = [&](bool* target, bool setting) {
            if (inlineValue) {
                *error = name + " takes no value";
                return false;
            }
            *target = setting;
            return true;
        };
        // Help is only recorded; parsing goes on, so a bad later option still fails.
        if (name == "--help" || name == "-h") {
            if (!flag(&result.help, true)) return false;
            continue;
        }
        if (name == "--window" || name == "--windowed") {
            if (!flag(&result.windowed, true)) return false;
            continue;
        }
        if (name == "--fullscreen") {
            if (!flag(&result.windowed, false)) return false;
            continue;
        }
        if (name == "--list-scenes") {
            if (!flag(&result.listScenes, true)) return false;
            continue;
        }
        if (name == "--validate") {
            if (!flag(&result.validate, true)) return false;
            continue;
        }
        if (name == "--quiet") {
            if (!flag(&result.quiet, true)) return false;
            continue;
        }
        if (name == "--fail-on-regression") {
            if (!flag(&result.failOnRegression, true)) return false;
            continue;
        }

        static const char* const valued[] = {"--backend",
                                             "--sprites",
                                             "--frames",
                                             "--warmup",
                                             "--seed",
                                             "--target-fps",
                                             "--json",
                                             "--csv",
                                             "--chart",
                                             "--screenshot",
                                             "--lose-device-every",
                                             "--device-threads",
                                             "--instruction-set",
                                             "--frame-chart",
                                             "--save-baseline",
                                             "--baseline",
                                             "--threshold",
                                             "--allow-different",
                                             "--device-cache-kib",
                                             "--device-queue",
                                             "--device",
                                             "--scene",
                                             "--validate-out"};
        // Every name not handled as a flag above must be one of these, or the argument is
        // rejected.
        bool known = false;
        for (const char* option : valued)
            known = known || name == option;
        if (!known) {
            *error = "unknown option '" + args[i] + "' (see --help)";
            return false;
        }
        // In compare mode flags still pass, having been handled above, but of the valued options
        // only these two do.
        if (result.compare && name != "--threshold" && name != "--allow-different") {
            *error = name + " does not go with compare (only --threshold, --allow-different and "
                            "--fail-on-regression do)";
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                *error = name + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even when it starts with '-': "--json
            // --quiet" writes to a file named --quiet.
            value = args[++i];
        }
        auto bad = [&](const char* expected) {
            *error = name + ": bad value '" + value + "' (" + expected + ")";
            return false;
        };

        long long number = 0;
        if (name == "--backend") {
            // Each --backend replaces the list, so the last one given wins.
            result.backendsGiven = true;
            if (value == "gl")
                result.backends = {Backend::OpenGL};
            else if (value == "dx")
                result.backends = {Backend::DirectX};
            else if (value == "both")
                result.backends = {Backend::OpenGL, Backend::DirectX};
            else
                return bad("gl, dx or both");
        } else if (name == "--sprites") {
            if (!ParseSpriteList(value, &result.sprites))
                return bad("a comma-separated list of counts from 0 to 50000");
            // The given list replaces the default {2000}; spritesGiven also decides below whether
            // a --target-fps search runs alone.
            result.spritesGiven = true;
        } else if (name == "--frames") {
            if (!ParseInteger(value, 1, kMaxFrames, &number)) return bad("a whole number from 1 to 10000000");
            result.frames = int(number);
        } else if (name == "--warmup") {
            // A trailing s or S means seconds: "2.5s" sets 2.5 seconds and 0 frames, while "90"
            // sets 90 frames and 0 seconds, so only the last --warmup counts. "s" alone leaves an
            // empty number and fails, and "0s" leaves no warm-up at all.
            if (!value.empty() && (value.back() == 's' || value.back() == 'S')) {
                double seconds = 0;
                if (!ParseDecimal(value.substr(0, value.size() - 1), &seconds) || seconds > kMaxWarmupSeconds)
                    return bad("frames, or seconds such as 2s, at most 3600s");
                result.warmupSeconds = seconds;
                result.warmupFrames = 0;
            } else {
                if (!ParseInteger(value, 0, kMaxFrames, &number))
                    return bad("frames, or seconds such as 2s, at most 3600s");
                result.warmupFrames = int(number);
                result.warmupSeconds = 0;
            }
        } else if (name == "--seed") {
            // The range is all of uint32_t, so the cast cannot wrap; seedGiven tells a given 0
            // from none.
            if (!ParseInteger(value, 0, 4294967295LL, &number))
                return bad("a whole number from 0 to 4294967295");
            result.seed = uint32_t(number);
            result.seedGiven = true;
        } else if (name == "--target-fps") {
            double fps = 0;
            // ParseDecimal already refuses signs, so the test for fps <= 0 rejects "0" and "0.0".
            if (!ParseDecimal(value, &fps) || fps <= 0 || fps > 1000000)
                return bad("frames a second above 0");
            result.targetFps = fps;
        } else if (name == "--lose-device-every") {
            if (!ParseInteger(value, 1, kMaxFrames, &number))
                return bad("a whole number of frames from 1 to 10000000");
            result.loseDeviceEvery = int(number);
        } else if (name == "--device-threads") {
            // 0 asks for one thread per core; 64 is the ceiling.
            if (!ParseInteger(value, 0, 64, &number))
                return bad("a whole number of threads from 0 (one per core) to 64");
            result.deviceThreads = int(number);
        } else if (name == "--instruction-set") {
            if (value != "auto" && value != "sse2" && value != "avx2" && value != "avx512")
                return bad("auto, sse2, avx2 or avx512");
            result.instructionSet = value;
        } else if (name == "--threshold") {
            double percent = 0;
            // No sign can pass ParseDecimal, so the accepted range is 0 to 1000.
            if (!ParseDecimal(value, &percent) || percent > 1000) return bad("per cent from 0 to 1000, e.g. 5");
            result.comparing.thresholdPercent = percent;
        } else if (name == "--allow-different") {
            // ParseAllowances is handed result.comparing itself rather than a local.
            if (!ParseAllowances(value, &result.comparing))
                return bad("a comma-separated list of machine, device, seed and warmup");
        } else if (name == "--save-baseline" || name == "--baseline") {
            // The same name rule serves both options, and the option's name picks which field
            // takes the value.
            if (!ValidBaselineName(value))
                return bad("a name of up to 64 letters, digits, '.', '_' and '-', not starting with '.' or '-'");
            (name == "--baseline" ? result.baseline : result.saveBaseline) = value;
        } else if (name == "--device") {
            // Only these three exact lower-case spellings pass.
            if (value != "system" && value != "software" && value != "opengl") return bad("system, software or opengl");
            result.directXDevice = value;
        } else if (name == "--device-queue") {
            // Only 0, 1 or 2 frames may queue, the values the help text explains.
            if (!ParseInteger(value, 0, 2, &number)) return bad("0, 1 or 2 frames");
            result.deviceQueue = int(number);
        } else if (name == "--device-cache-kib") {
            // 1 << 20 is 1048576 KiB, the bound the message names.
            if (!ParseInteger(value, 0, 1 << 20, &number))
                return bad("a cache size in KiB from 0 (none) to 1048576");
            result.deviceCacheKib = int(number);
        } else if (value.empty()) {
            return bad("a file name");
        } else if (name == "--scene") {
            if (value.empty()) {
                *error = "--scene needs a scene: NAME[:OPTION=VALUE...] or all (see --list-scenes)";
                return false;
            }
            // Repeated --scene options append in order.
            result.scenes.push_back(value);
        } else if (name == "--validate-out") {
            result.validateFolder = value;
        } else if (name == "--json") {
            result.jsonFile = value;
        } else if (name == "--csv") {
            result.csvFile = value;
        } else if (name == "--chart") {
            // Code 3 is PNG in ScreenshotFormatForFile, so only a .png name, in any letter case,
            // is accepted.
            if (ScreenshotFormatForFile(value) != 3) return bad("the chart is a PNG: a .png file name");
            result.chartFile = value;
        } else if (name == "--frame-chart") {
            if (ScreenshotFormatForFile(value) != 3) return bad("the chart is a PNG: a .png file name");
            result.frameChartFile = value;
        } else if (name == "--screenshot") {
            int format = ScreenshotFormatForFile(value);
            // The format code from the extension is kept beside the name for the screenshot.
            if (format < 0) return bad("a .png, .bmp, .jpg or .tga file name");
            result.screenshotFile = value;
            result.screenshotFormat = format;
        }
    }
    // These checks run after every argument is read, so "--lose-device-every 100 --backend dx"
    // passes like the reverse order; with the default backend gl it fails.
    bool directX = false;
    for (Backend backend : result.backends)
        directX = directX || backend == Backend::DirectX;
    if (result.loseDeviceEvery > 0 && !directX) {
        *error = "--lose-device-every: only the DirectX back end can lose its display (--backend dx or both)";
        return false;
    }
    // A regression needs something to measure against: compare mode or a named baseline.
    if (result.failOnRegression && !result.compare && result.baseline.empty()) {
        *error = "--fail-on-regression: nothing to compare with (add --baseline NAME)";
        return false;
    }
    // Without a list, a search stands alone; with one, the list runs first.
    if (result.targetFps > 0 && !result.spritesGiven) result.sprites.clear();
    *options = result;
    return true;
}

namespace {

// Where baselines are kept, as this system's users name the folder.
std::string BaselineFolderHint() {
    // The platform's separator and folder name make the hint read as this system writes paths; the
    // fallback, when the platform gives one, is added in brackets.
    const std::string separator(1, platform::kDirectorySeparator);
    std::string hint = std::string(platform::LocalDataFolderName()) + separator + "quorrel" + separator + "baselines";
    const std::string fallback = platform::LocalDataFolderFallback();
    return fallback.empty() ? hint : hint + " (default " + fallback + "/...)";
}

} // namespace

const char* BenchUsage() {
    // Built once on the first call as a function-local static, so the returned pointer stays valid
    // until the program ends and the folder hint is read only then.
    static const std::string text = std::string() +
           "usage: quorrel-bench [options]\n"
           "Runs the benchmark's scene (alpha-blended 32 x 32 sprites bouncing in an 800 x 600 window)\n"
           "for a fixed number of frames and reports frame times, frame rate and draw calls.\n"
           "\n"
           "  --backend gl|dx|both   back end(s) to run (default gl)\n"
           "  --window, --fullscreen window mode (default --window)\n"
           "  --sprites LIST         sprite counts, 0 to 50000, e.g. 2000,10000,50000 (default 2000)\n"
           "  --frames N             measured frames per run (default 600)\n"
           "  --warmup N | Ts        unmeasured frames before each run, or seconds with s (default 60)\n"
           "  --seed N               seed of the sprite table (default: the clock, as the program does)\n"
           "  --target-fps F         find the largest count, in steps of 100, whose mean frame rate\n"
           "                         stays at or above F (after the --sprites runs, if given)\n"
           "  --json FILE            write the results as JSON\n"
           "  --csv FILE             write the results as CSV\n"
           "  --chart FILE.png       draw frame rate against sprite count and save it as PNG\n"
           "  --screenshot FILE      save the last frame drawn (.png, .bmp, .jpg or .tga)\n"
           "  --lose-device-every N  DirectX only: every N measured frames lose the display and the\n"
           "                         textures, as when another program takes the display; reports the\n"
           "                         losses and recoveries and fails unless each recovery shows sprites\n"
           "                         again (with --backend both, the OpenGL runs have no losses)\n"
           "  --device D             DirectX: draw with the system's DirectDraw (system, Windows only)\n"
           "                         or with our software device (software) or our device over the\n"
           "                         OpenGL driver (opengl, Linux only); default: the device\n"
           "                         $QUORREL_DIRECTX_DEVICE names, else each device this system has\n"
           "  --device-threads N     DirectX: threads of the software device, 0 one per core (default 0)\n"
           "  --device-cache-kib N   DirectX: the level-2 cache per core, in KiB, that the device sizes\n"
           "                         its bands of rows by; 0 one band per thread (default 0)\n"
           "  --device-queue N       DirectX: frames the software device draws on its own thread while\n"
           "                         the program goes on: 0 none, 1 drawn there but shown before\n"
           "                         the flip returns, 2 shown at the next flip (default 2)\n"
           "  --instruction-set S    DirectX: the device's span loops in auto, sse2, avx2 or avx512 (default auto)\n"
           "  --frame-chart FILE.png draw each run's frame times against frame number and save it as PNG\n"
           "\n"
           "Scenes (each a way the engine draws; --list-scenes says what each measures):\n"
           "  --scene NAME[:OPT=VAL...] run this scene with these options (repeatable; default sprites);\n"
           "                         --scene all runs every scene and ends with a score, the geometric\n"
           "                         mean of the scenes' frame rates; --sprites gives the count of\n"
           "                         scenes with a count option when the scene's own is not given\n"
           "  --list-scenes          each scene, what it measures and its options with their defaults\n"
           "  --validate             draw each scene's validation frames on every back end and device\n"
           "                         of this machine and compare them with the reference rasteriser's,\n"
           "                         pixel by pixel, against the scene's tolerance; nothing is timed\n"
           "  --validate-out DIR     where a failure's frame, reference and difference PNGs go\n"
           "                         (default quorrel-validation)\n"
           "  --quiet                no progress on standard error\n"
           "  --help                 this text\n"
           "\n"
           "Baselines and comparisons:\n"
           "  --save-baseline NAME   keep this run's results as the baseline NAME (replacing it) in\n"
           "                         " + BaselineFolderHint() + "\n"
           "  --baseline NAME        compare this run with the baseline NAME; without --seed the run\n"
           "                         takes the baseline's seed\n"
           "  quorrel-bench compare A.json B.json [--threshold P] [--allow-different L] [--fail-on-regression]\n"
           "                         compare two result files, A the reference, nothing run\n"
           "  --threshold P          noise threshold in per cent (default 5): slower or faster only when\n"
           "                         the whole 95 % interval of the change lies beyond it\n"
           "  --allow-different L    compare even when these differ: machine, device, seed, warmup\n"
           "                         (comma-separated); otherwise such runs are named, not compared\n"
           "  --fail-on-regression   exit with status 3 when a run is slower\n"
           "\n"
           "Exit status: 0 done, 1 a run or an output failed (or no run could be compared), 2 bad\n"
           "options, 3 slower with --fail-on-regression. With --backend both, a back end that cannot\n"
           "run is reported on standard error and the other's results still count.\n";
    return text.c_str();
}
