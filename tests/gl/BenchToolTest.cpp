// quorrel-bench as a script runs it on the X display: a sweep of 2000, 10000 and 50000 sprites
// on both back ends, its JSON, CSV, chart and screenshot read back; and how it fails.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d7/DeviceChoice.h"
#include "platform/d3d7/OpenGLDevice.h"
#include "platform/imagekit/Image.h"
#include "tools/Chart.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs a quorrel-bench with the arguments (already quoted as needed) from the folder.
Outcome RunBenchAt(const std::string& program, const std::string& folder, const std::string& args) {
    Outcome outcome;
    std::string command = "cd '" + folder + "' && '" + program + "' " + args + " > stdout.txt 2> stderr.txt";
    int raw = std::system(command.c_str());
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = ReadFile(folder + "/stdout.txt");
    outcome.err = ReadFile(folder + "/stderr.txt");
    return outcome;
}

// The built quorrel-bench, with the program's pictures beside it.
Outcome RunBench(const std::string& folder, const std::string& args) {
    return RunBenchAt(QUORREL_BENCH, folder, args);
}

int Lines(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Just enough JSON to read the report back: a strict parser that fails on anything malformed.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    const Json& operator[](const std::string& key) const {
        static const Json missing;
        auto it = members.find(key);
        return it == members.end() ? missing : it->second;
    }
};

class JsonParser {
  public:
    explicit JsonParser(const std::string& text) : text(text) {}

    bool Parse(Json* value) {
        if (!ParseValue(value)) return false;
        SkipSpace();
        return at == text.size();
    }

  private:
    void SkipSpace() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    }
    bool Literal(const char* word) {
        size_t length = std::string(word).size();
        if (text.compare(at, length, word) != 0) return false;
        at += length;
        return true;
    }
    bool ParseString(std::string* out) {
        if (at >= text.size() || text[at] != '"') return false;
        for (++at; at < text.size(); ++at) {
            char c = text[at];
            if (c == '"') {
                ++at;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (++at >= text.size()) return false;
            switch (text[at]) {
            case '"':
                *out += '"';
                break;
            case '\\':
                *out += '\\';
                break;
            case '/':
                *out += '/';
                break;
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 't':
                *out += '\t';
                break;
            case 'u':
                if (at + 4 >= text.size()) return false;
                *out += char(std::strtol(text.substr(at + 1, 4).c_str(), nullptr, 16));
                at += 4;
                break;
            default:
                return false;
            }
        }
        return false;
    }
    bool ParseValue(Json* value) {
        SkipSpace();
        if (at >= text.size()) return false;
        char c = text[at];
        if (c == '{') {
            value->kind = Json::Object;
            ++at;
            SkipSpace();
            if (at < text.size() && text[at] == '}') return ++at, true;
            for (;;) {
                SkipSpace();
                std::string key;
                if (!ParseString(&key)) return false;
                SkipSpace();
                if (at >= text.size() || text[at++] != ':') return false;
                if (!ParseValue(&value->members[key])) return false;
                SkipSpace();
                if (at >= text.size()) return false;
                if (text[at] == '}') return ++at, true;
                if (text[at++] != ',') return false;
            }
        }
        if (c == '[') {
            value->kind = Json::Array;
            ++at;
            SkipSpace();
            if (at < text.size() && text[at] == ']') return ++at, true;
            for (;;) {
                value->items.emplace_back();
                if (!ParseValue(&value->items.back())) return false;
                SkipSpace();
                if (at >= text.size()) return false;
                if (text[at] == ']') return ++at, true;
                if (text[at++] != ',') return false;
            }
        }
        if (c == '"') {
            value->kind = Json::String;
            return ParseString(&value->text);
        }
        if (Literal("true")) return value->kind = Json::Bool, value->boolean = true, true;
        if (Literal("false")) return value->kind = Json::Bool, true;
        if (Literal("null")) return true;
        char* end = nullptr;
        value->number = std::strtod(text.c_str() + at, &end);
        if (end == text.c_str() + at) return false;
        value->kind = Json::Number;
        at = size_t(end - text.c_str());
        return true;
    }

    const std::string& text;
    size_t at = 0;
};

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

std::unique_ptr<imagekit::Image> LoadPng(const std::string& path) {
    std::string data = ReadFile(path);
    return std::make_unique<imagekit::Image>(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                             imagekit::FormatPng);
}

// Pixels of a part of a picture (y downward) whose colour is within a few steps of the colour.
int CountColour(const imagekit::Image& image, int x0, int y0, int x1, int y1, int r, int g, int b) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            imagekit::PixelColor c = image.GetPixelColor(x, image.GetHeight() - 1 - y, false);
            if (std::abs(c.red - r) <= 6 && std::abs(c.green - g) <= 6 && std::abs(c.blue - b) <= 6) ++count;
        }
    return count;
}

// Bright, nearly grey pixels: the font's ink.
int CountText(const imagekit::Image& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            imagekit::PixelColor c = image.GetPixelColor(x, image.GetHeight() - 1 - y, false);
            if (c.red > 200 && c.green > 200 && c.blue > 200) ++count;
        }
    return count;
}

void CheckStatusAndLines(const Outcome& sweep) {
    EXPECT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_EQ(sweep.err.find("unavailable"), std::string::npos) << sweep.err;
    EXPECT_EQ(sweep.out.find("unavailable"), std::string::npos) << sweep.out;
    EXPECT_NE(sweep.err.find("gl run 3/3, 50000 sprites"), std::string::npos) << "no progress:\n"
                                                                              << sweep.err;
    EXPECT_NE(sweep.err.find("dx (software device) run 3/3, 50000 sprites"), std::string::npos) << "no progress:\n"
                                                                              << sweep.err;
}

void CheckJson(const std::string& folder) {
    Json report;
    std::string text = ReadFile(folder + "/r.json");
    ASSERT_TRUE(JsonParser(text).Parse(&report)) << text;
    EXPECT_FALSE(report["machine"]["cpu"].text.empty());
    EXPECT_GE(report["machine"]["cores"].number, 1);
    EXPECT_EQ(report["machine"]["display_server"].text, "x11");
    EXPECT_EQ(report["machine"]["instruction_sets"].kind, Json::Array);
    EXPECT_FALSE(report["version"].text.empty());
    const Json& runs = report["runs"];
    ASSERT_EQ(runs.kind, Json::Array);
    ASSERT_EQ(runs.items.size(), 6u) << text;
    // The batch flushes every 6000 sprites, on both back ends.
    const int sprites[] = {2000, 10000, 50000}, calls[] = {1, 2, 9};
    for (size_t i = 0; i < 6; ++i) {
        const Json& run = runs.items[i];
        const bool openGL = i < 3;
        SCOPED_TRACE(openGL ? "gl" : "dx");
        EXPECT_EQ(run["backend"].text, openGL ? "gl" : "dx");
        EXPECT_EQ(run["sprites"].number, sprites[i % 3]);
        EXPECT_EQ(run["frames"].number, 5);
        // A DirectX batch that reaches the end of the vertex-buffer ring splits in two there, so
        // some frames of 10,000 sprites make one call more.
        if (!openGL && sprites[i % 3] == 10000) {
            EXPECT_GE(run["draw_calls"].number, 2);
            EXPECT_LE(run["draw_calls"].number, 3);
        } else {
            EXPECT_EQ(run["draw_calls"].number, calls[i % 3]) << sprites[i % 3] << " sprites";
        }
        EXPECT_EQ(run["window"].text, "window");
        EXPECT_EQ(run["width"].number, 800);
        EXPECT_EQ(run["height"].number, 600);
        EXPECT_EQ(run["seed"].number, 3);
        EXPECT_EQ(run["warmup"].text, "1");
        EXPECT_FALSE(run["device"].text.empty());
        if (openGL) {
            EXPECT_EQ(run["format"].text.compare(0, 6, "R8G8B8"), 0) << run["format"].text;
        } else {
            EXPECT_EQ(run["format"].text, "X8R8G8B8");
        }
        const double mean = run["mean_ms"].number, median = run["median_ms"].number;
        const double p95 = run["p95_ms"].number, p99 = run["p99_ms"].number, max = run["max_ms"].number;
        EXPECT_GT(mean, 0);
        EXPECT_TRUE(0 < median && median <= p95 && p95 <= p99 && p99 <= max && mean <= max)
            << median << " " << p95 << " " << p99 << " " << max;
        EXPECT_NEAR(run["fps"].number, 1000 / mean, 0.01 + 1000 / mean * 0.001);
        EXPECT_EQ(run["search"].kind, Json::Bool);
        // Every frame, in order; the lows are no faster than the mean rate.
        const Json& frames = run["frame_ms"];
        ASSERT_EQ(frames.items.size(), 5u);
        double total = 0, slowest = 0;
        for (const Json& ms : frames.items) {
            total += ms.number;
            slowest = std::max(slowest, ms.number);
        }
        EXPECT_NEAR(total / 5, mean, 0.002);
        EXPECT_NEAR(slowest, max, 0.0011);
        EXPECT_NEAR(run["low_1pct_fps"].number, 1000 / max, 0.01 + 1000 / max * 0.001);
        EXPECT_LE(run["low_0_1pct_fps"].number, run["fps"].number);
        if (openGL) {
            EXPECT_NE(run["driver"].text.find("Mesa"), std::string::npos) << run["driver"].text;
            EXPECT_TRUE(run["device_settings"].members.empty());
        } else {
            EXPECT_EQ(run["device_settings"]["device"].text, "software") << "the DirectX run names its device";
            EXPECT_EQ(run["device_settings"]["threads"].number, 0);
            EXPECT_EQ(run["device_settings"]["instruction_set"].text, "auto");
        }
    }
    EXPECT_EQ(report["skipped"].items.size(), 0u);
}

// Also hands back each run's frame rate, keyed "backend:sprites", for the chart's check.
void CheckCsv(const std::string& folder, std::map<std::string, double>* fps) {
    std::string text = ReadFile(folder + "/r.csv");
    std::istringstream lines(text);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::vector<std::string> header = Split(line, ',');
    std::map<std::string, size_t> column;
    for (size_t i = 0; i < header.size(); ++i)
        column[header[i]] = i;
    for (const char* key : {"cpu", "cores", "backend", "device", "window", "sprites", "frames", "mean_ms",
                            "median_ms", "p95_ms", "p99_ms", "max_ms", "fps", "draw_calls", "low_1pct_fps",
                            "low_0_1pct_fps"})
        ASSERT_TRUE(column.count(key)) << key << " missing from " << line;
    std::vector<std::string> runs;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields = Split(line, ',');
        ASSERT_EQ(fields.size(), header.size()) << line;
        runs.push_back(fields[column["backend"]] + ":" + fields[column["sprites"]]);
        (*fps)[runs.back()] = std::atof(fields[column["fps"]].c_str());
        if (fields[column["sprites"]] == "50000") {
            EXPECT_EQ(fields[column["draw_calls"]], "9") << line;
        }
    }
    EXPECT_EQ(runs, (std::vector<std::string>{"gl:2000", "gl:10000", "gl:50000", "dx:2000", "dx:10000",
                                              "dx:50000"}));
}

void CheckTable(const Outcome& sweep) {
    EXPECT_EQ(sweep.out.find("machine: "), 0u) << sweep.out;
    int glRows = 0, dxRows = 0;
    std::istringstream lines(sweep.out);
    std::string line;
    while (std::getline(lines, line)) {
        glRows += line.compare(0, 3, "gl ") == 0;
        dxRows += line.compare(0, 3, "dx ") == 0;
    }
    EXPECT_EQ(glRows, 3) << sweep.out;
    EXPECT_EQ(dxRows, 3) << sweep.out;
    EXPECT_NE(sweep.out.find("\ndx: software device: Quorrel software device, "), std::string::npos) << sweep.out;
}

void CheckChart(const std::string& folder, const std::map<std::string, double>& fps) {
    auto chart = LoadPng(folder + "/chart.png");
    ASSERT_EQ(chart->GetWidth(), 800);
    ASSERT_EQ(chart->GetHeight(), 600);
    const ChartArea area = PlotArea(800, 600);
    const int left = int(area.left), top = int(area.top), right = int(area.right), bottom = int(area.bottom);

    // The curve of each back end, in its colour, where the CSV's figures (fps) put it on the chart's own
    // scale, column by column from the first count (2000) to the last (50,000). The dx curve is
    // drawn last: where the two back ends measure alike it lies on the gl curve and hides it, so
    // at the gl curve's place either colour will do.
    ASSERT_EQ(fps.size(), 6u);
    double maxFps = 0;
    for (const auto& run : fps)
        maxFps = std::max(maxFps, run.second);
    const double xMax = AxisTicks(50000, 5).back(), yMax = AxisTicks(std::max(maxFps * 1.05, 1.0), 6).back();
    auto CurveY = [&](const std::string& backend, double x) {
        const double sprites = (x - area.left) / (area.right - area.left) * xMax;
        const double counts[] = {2000, 10000, 50000};
        const int segment = sprites < counts[1] ? 0 : 1;
        const double low = fps.at(backend + ":" + std::to_string(int(counts[segment])));
        const double high = fps.at(backend + ":" + std::to_string(int(counts[segment + 1])));
        const double t = (sprites - counts[segment]) / (counts[segment + 1] - counts[segment]);
        return area.bottom - (area.bottom - area.top) * (low + (high - low) * t) / yMax;
    };
    auto Near = [&](int x, double y, ChartColour c) {
        return CountColour(*chart, x, int(y) - 3, x + 1, int(y) + 4, int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f),
                           int(c.b * 255 + 0.5f)) > 0;
    };
    const ChartColour gl = SeriesColour("gl"), dx = SeriesColour("dx");
    const int first = int(area.left + (area.right - area.left) * 2000 / xMax) + 6, last = right - 6;
    int glShown = 0, dxShown = 0;
    for (int x = first; x < last; ++x) {
        const double glY = CurveY("gl", x + 0.5), dxY = CurveY("dx", x + 0.5);
        glShown += Near(x, glY, gl) || Near(x, glY, dx);
        dxShown += Near(x, dxY, dx);
    }
    EXPECT_GT(glShown, (last - first) * 9 / 10) << "no gl curve where its figures put it";
    EXPECT_GT(dxShown, (last - first) * 9 / 10) << "no dx curve where its figures put it";

    // Numbers under the sprite axis, along the frame-rate axis, and the legend's name.
    EXPECT_GT(CountText(*chart, left - 20, bottom + 8, right + 30, bottom + 28), 150)
        << "no sprite-axis numbers";
    EXPECT_GT(CountText(*chart, 0, top - 10, left - 6, bottom + 8), 80) << "no frame-rate numbers";
    EXPECT_GT(CountText(*chart, left + 100, bottom + 30, right - 100, 600), 20) << "no axis title";
    EXPECT_GT(CountText(*chart, right - 90, top + 5, right, top + 30), 10) << "no legend name";
}

// One curve per run in its colour, a legend naming each run, numbered and titled axes.
void CheckFrameChart(const std::string& folder) {
    auto chart = LoadPng(folder + "/frames.png");
    ASSERT_EQ(chart->GetWidth(), 800);
    ASSERT_EQ(chart->GetHeight(), 600);
    const ChartArea area = PlotArea(800, 600);
    const int left = int(area.left), top = int(area.top), right = int(area.right), bottom = int(area.bottom);
    const int legendBottom = top + 6 * 22 + 10;
    auto Count = [&](size_t run, int x0, int y0, int x1, int y1) {
        ChartColour c = RunColour(run);
        return CountColour(*chart, x0, y0, x1, y1, int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f));
    };
    // Each run's swatch (22 x 8 pixels) in the legend, in its own colour.
    for (size_t run = 0; run < 6; ++run)
        EXPECT_GE(Count(run, right - 200, top, right, legendBottom), 150) << "no legend swatch for run " << run;
    // The slowest run (OpenGL's 50,000 sprites) sets the scale and stands clear of the others;
    // the faster runs crowd the bottom, where they may cover each other.
    EXPECT_GT(Count(2, left + 2, top, right - 210, bottom - 2), 300) << "no curve of the slowest run";
    EXPECT_GT(CountText(*chart, right - 200, top, right, top + 6 * 22 + 10), 6 * 30) << "no legend names";
    EXPECT_GT(CountText(*chart, left - 20, bottom + 8, right + 30, bottom + 28), 60) << "no frame numbers";
    EXPECT_GT(CountText(*chart, 0, top - 10, left - 6, bottom + 8), 60) << "no frame-time numbers";
    EXPECT_GT(CountText(*chart, left + 100, bottom + 30, right - 100, 600), 20) << "no axis title";
}

void CheckScreenshot(const std::string& folder) {
    auto frame = LoadPng(folder + "/frame.png");
    ASSERT_EQ(frame->GetWidth(), 800);
    ASSERT_EQ(frame->GetHeight(), 600);
    // 50,000 sprites cover nearly everything in colour; a blank or chart frame would not.
    int black = CountColour(*frame, 0, 0, 800, 600, 0, 0, 0);
    int distinct = 0;
    std::map<int, bool> seen;
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 800; x += 7) {
            imagekit::PixelColor c = frame->GetPixelColor(x, y, false);
            int key = (c.red >> 4) << 8 | (c.green >> 4) << 4 | (c.blue >> 4);
            if (!seen[key]) seen[key] = true, ++distinct;
        }
    EXPECT_LT(black, 800 * 600 / 10);
    EXPECT_GT(distinct, 200);
}

// One sweep feeds every check: at 50,000 sprites on a software renderer its frames are slow.
TEST(BenchTool, SweepOfBothBackEndsWritesTableJsonCsvChartAndScreenshot) {
    char name[] = "/tmp/quorrel-benchtool-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    // Few frames: the test checks what the tool writes, not how fast this machine is. One DirectX
    // device (the devices' enumeration has a test of its own).
    Outcome sweep =
        RunBench(folder, "--backend both --device software --sprites 2000,10000,50000 --frames 5 --warmup 1 --seed 3 "
                         "--json r.json --csv r.csv --chart chart.png --frame-chart frames.png "
                         "--screenshot frame.png");
    {
        SCOPED_TRACE("status and standard error");
        CheckStatusAndLines(sweep);
    }
    {
        SCOPED_TRACE("table");
        CheckTable(sweep);
    }
    {
        SCOPED_TRACE("JSON");
        CheckJson(folder);
    }
    std::map<std::string, double> fps;
    {
        SCOPED_TRACE("CSV");
        CheckCsv(folder, &fps);
    }
    {
        SCOPED_TRACE("chart");
        CheckChart(folder, fps);
    }
    {
        SCOPED_TRACE("frame chart");
        CheckFrameChart(folder);
    }
    {
        SCOPED_TRACE("screenshot");
        CheckScreenshot(folder);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST(BenchTool, FailuresAreOneLineWithTheirStatus) {
    char name[] = "/tmp/quorrel-benchtool-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;

    Outcome bad = RunBench(folder, "--frames 0");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(Lines(bad.err), 1) << bad.err;
    EXPECT_NE(bad.err.find("--frames"), std::string::npos) << bad.err;
    EXPECT_TRUE(bad.out.empty());

    // Here our devices are the only DirectX there is.
    Outcome system = RunBench(folder, "--backend dx --device system --json r.json");
    EXPECT_EQ(system.status, 2);
    EXPECT_EQ(system.err, "quorrel-bench: --device system: this system has no such DirectX device\n");
    EXPECT_TRUE(system.out.empty());
    EXPECT_NE(access((folder + "/r.json").c_str(), F_OK), 0);

    Outcome unknown = RunBench(folder, "--sprits 100");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(Lines(unknown.err), 1) << unknown.err;
    EXPECT_NE(unknown.err.find("--sprits"), std::string::npos) << unknown.err;

    // A back end that cannot draw fails the run, and says why: here its pictures are missing.
    const std::string bare = folder + "/bare";
    ASSERT_EQ(std::system(("mkdir -p '" + bare + "' && cp '" QUORREL_BENCH "' '" + bare + "/'").c_str()), 0);
    Outcome dx = RunBenchAt(bare + "/quorrel-bench", folder, "--backend dx --frames 2 --warmup 0 --json r.json");
    EXPECT_EQ(dx.status, 1);
    EXPECT_NE(dx.err.find("dx unavailable: "), std::string::npos) << dx.err;
    EXPECT_NE(access((folder + "/r.json").c_str(), F_OK), 0) << "a result file for a run that never ran";

    // Results that cannot be written fail the run, after the table; --quiet keeps progress off.
    Outcome unwritable = RunBench(folder, "--sprites 0 --frames 1 --warmup 0 --quiet --json missing/r.json");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "quorrel-bench: --json: could not write " + folder + "/missing/r.json\n");
    EXPECT_EQ(unwritable.out.find("machine: "), 0u) << unwritable.out;

    Outcome help = RunBench(folder, "--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--backend", "--window", "--fullscreen", "--sprites", "--frames", "--warmup",
                               "--seed", "--target-fps", "--json", "--csv", "--chart", "--screenshot",
                               "--lose-device-every", "--quiet", "--help", "--frame-chart", "--save-baseline",
                               "--baseline", "compare", "--threshold", "--allow-different", "--fail-on-regression",
                               "--device"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    std::system(("rm -rf '" + folder + "'").c_str());
}

// The DirectX display lost on purpose every 100 frames, textures included: the window recovers
// each time, the scene's two pictures come back from their files, and the frame after each
// recovery shows sprites (the tool reads it back and counts it blank otherwise).
TEST(BenchTool, LosingTheDisplayEveryHundredFramesRecoversEachTime) {
    char name[] = "/tmp/quorrel-benchtool-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;

    // 300 frames: the last loss falls on the last frame, whose recovery is checked on one more.
    // On each of our devices: the OpenGL device loses and restores as the software device does.
    for (const char* device : {"software", "opengl"}) {
        SCOPED_TRACE(device);
        if (std::string(device) == "opengl" && !d3d7::OpenGLDeviceExists()) continue;
        Outcome run = RunBench(folder, std::string("--backend dx --device ") + device +
                                           " --sprites 300 --frames 300 --warmup 5 --seed 2 --quiet "
                                           "--lose-device-every 100");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.err.empty()) << run.err;
        EXPECT_NE(run.out.find("\ndx          300     300 "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("device loss: every 100 frames, losses 3, restorations 3, pictures reloaded 6, "
                               "frames checked 3, blank frames 0\n"),
                  std::string::npos)
            << run.out;
    }

    std::system(("rm -rf '" + folder + "'").c_str());
}

// Without --device every DirectX device there is runs, each row named by its device, and the
// report and JSON say how the default would choose and which renderer it saw.
TEST(BenchTool, WithoutADeviceEveryDirectXDeviceIsMeasured) {
    if (!d3d7::OpenGLDeviceExists()) GTEST_SKIP() << "no OpenGL here for the OpenGL device";
    if (std::getenv("QUORREL_DIRECTX_DEVICE")) GTEST_SKIP() << "QUORREL_DIRECTX_DEVICE names the device";
    char name[] = "/tmp/quorrel-benchtool-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    Outcome run = RunBench(folder, "--backend dx --sprites 200 --frames 3 --warmup 0 --seed 2 --quiet --json r.json");
    EXPECT_EQ(run.status, 0) << run.err;
    std::string rule;
    d3d7::DefaultDeviceFor(false, d3d7::OpenGLRenderer(), &rule);
    EXPECT_NE(run.out.find("\ndx-soft: software device: Quorrel software device, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\ndx-gl: opengl device: Quorrel OpenGL device on " + d3d7::OpenGLRenderer()),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(rule + ")\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\ndx-soft     200       3 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\ndx-gl       200       3 "), std::string::npos) << run.out;
    const std::string json = ReadFile(folder + "/r.json");
    EXPECT_NE(json.find("\"device\": \"opengl\""), std::string::npos) << json.substr(0, 2000);
    EXPECT_NE(json.find(rule), std::string::npos) << json.substr(0, 2000);
    std::system(("rm -rf '" + folder + "'").c_str());
}

} // namespace
