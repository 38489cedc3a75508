// quorrel-bench's outputs for a known result: JSON and CSV byte for byte, escaping, the table's
// lines, and the machine read from cpuinfo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/Report.h"

namespace {

BenchReport KnownReport() {
    BenchReport report;
    report.machine = {"AMD EPYC 7B13", 2, "Linux 6.1.0"};
    RunResult run;
    run.backend = "gl";
    run.device = "llvmpipe (LLVM 15.0.6, 256 bits) \"x\"";
    run.format = "R8G8B8A8";
    run.window = "window";
    run.width = 800;
    run.height = 600;
    run.sprites = 50000;
    run.seed = 42;
    run.warmup = "2s";
    run.stats = {5, 20.0, 19.5, 30.25, 31.0, 32.125, 50.0, 31.25, 31.126};
    run.drawCalls = 9;
    report.runs.push_back(run);
    run.sprites = 12300;
    run.drawCalls = 2.5;
    run.search = true;
    report.runs.push_back(run);
    report.skipped.push_back({"dx", "no pictures"});
    report.searches.push_back({"gl", 60, 12300});
    return report;
}

// Every documented field, in the documented order, with its value as written.
TEST(BenchReport, JsonOfAKnownResult) {
    BenchReport report = KnownReport();
    report.version = "v0.1-3-gabc";
    // Only the first run gets frame times, so the second run must print "frame_ms": []. Its value
    // 20.0004 is expected to print as 20.0.
    report.runs[0].frameMs = {19.5, 20.0004, 30.25, 31.0, 32.125};
    const std::string json = FormatJson(report);
    // Each fragment is searched for starting where the previous one ended. This checks the order
    // of the fields and that each value is present, but not that they sit next to each other. The
    // 0.1% low of 31.126 must show as 31.13, rounded to two places.
    const std::vector<std::string> fragments = {
        "\"version\": \"v0.1-3-gabc\"",
        "\"machine\": {",
        "\"cpu\": \"AMD EPYC 7B13\"",
        "\"cores\": 2",
        "\"system\": \"Linux 6.1.0\"",
        "\"runs\": [",
        "\"backend\": \"gl\"",
        "\"device\": \"llvmpipe (LLVM 15.0.6, 256 bits) \\\"x\\\"\"",
        "\"format\": \"R8G8B8A8\"",
        "\"window\": \"window\"",
        "\"width\": 800",
        "\"height\": 600",
        "\"sprites\": 50000",
        "\"frames\": 5",
        "\"warmup\": \"2s\"",
        "\"seed\": 42",
        "\"mean_ms\": 20.0",
        "\"median_ms\": 19.5",
        "\"p95_ms\": 30.25",
        "\"p99_ms\": 31.0",
        "\"max_ms\": 32.125",
        "\"fps\": 50.0",
        "\"draw_calls\": 9,",
        "\"search\": false",
        "\"low_1pct_fps\": 31.25",
        "\"low_0_1pct_fps\": 31.13",
        "\"device_settings\": {}",
        "\"driver\": \"\"",
        "\"frame_ms\": [",
        "19.5",
        "20.0,", // to the microsecond
        "32.125",
        "\"sprites\": 12300",
        "\"draw_calls\": 2.5,",
        "\"search\": true",
        "\"frame_ms\": []",
        "\"skipped\": [",
        "\"backend\": \"dx\"",
        "\"reason\": \"no pictures\"",
        "\"searches\": [",
        "\"backend\": \"gl\"",
        "\"target_fps\": 60.0",
        "\"sprites\": 12300",
    };
    size_t at = 0;
    for (const std::string& fragment : fragments) {
        size_t found = json.find(fragment, at);
        ASSERT_NE(found, std::string::npos) << fragment << " after byte " << at << " of\n" << json;
        at = found + fragment.size();
    }
    // The output must end with a newline.
    EXPECT_EQ(json.back(), '\n');

    // A report with no runs still prints an empty "runs" array. A search that found no sprite
    // count (-1) prints the count as JSON null.
    BenchReport empty;
    empty.machine = {"cpu", 1, ""};
    empty.searches.push_back({"dx", 30, -1});
    const std::string none = FormatJson(empty);
    EXPECT_NE(none.find("\"runs\": []"), std::string::npos) << none;
    EXPECT_NE(none.find("\"sprites\": null"), std::string::npos) << none;
}

TEST(BenchReport, JsonStringsEscapeWhatJsonForbids) {
    const struct {
        std::string text, json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nfeed\ttab\rret", "\"line\\nfeed\\ttab\\rret\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0in", 6), "\"nul\\u0000in\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(BenchReport, CsvHasTheSameFieldsWithQuotingWhereNeeded) {
    // A field with a comma or quote is wrapped in quotes, with each inner quote doubled. Times
    // print with three decimals, while fps and the low-fps values print with two. Draw calls print
    // as a plain 9 when whole but as 2.50 otherwise. The scene columns read "sprites" and empty
    // even though KnownReport sets neither.
    EXPECT_EQ(FormatCsv(KnownReport()),
              "cpu,cores,system,backend,device,format,window,width,height,sprites,frames,warmup,seed,"
              "mean_ms,median_ms,p95_ms,p99_ms,max_ms,fps,draw_calls,search,low_1pct_fps,low_0_1pct_fps,scene,"
              "scene_options\n"
              "AMD EPYC 7B13,2,Linux 6.1.0,gl,\"llvmpipe (LLVM 15.0.6, 256 bits) "
              "\"\"x\"\"\",R8G8B8A8,window,800,600,"
              "50000,5,2s,42,20.000,19.500,30.250,31.000,32.125,50.00,9,false,31.25,31.13,sprites,\n"
              "AMD EPYC 7B13,2,Linux 6.1.0,gl,\"llvmpipe (LLVM 15.0.6, 256 bits) "
              "\"\"x\"\"\",R8G8B8A8,window,800,600,"
              "12300,5,2s,42,20.000,19.500,30.250,31.000,32.125,50.00,2.50,true,31.25,31.13,sprites,\n");
    // A newline inside a field also makes CSV quote it.
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
}

// The machine line must be the very first line. The two gl runs share one set-up line, which must
// appear exactly once: the second search starts one byte past the first match.
TEST(BenchReport, TableNamesTheSetUpOnceAndEveryRun) {
    std::string table = FormatTable(KnownReport());
    EXPECT_EQ(table.find("machine: AMD EPYC 7B13, 2 cores, Linux 6.1.0\n"), 0u);
    const std::string setup =
        "gl: llvmpipe (LLVM 15.0.6, 256 bits) \"x\", R8G8B8A8, window 800x600, seed 42, "
        "warm-up 2s\n";
    ASSERT_NE(table.find(setup), std::string::npos) << table;
    EXPECT_EQ(table.find(setup, table.find(setup) + 1), std::string::npos) << "set-up repeated:\n" << table;
    EXPECT_NE(table.find("dx: unavailable: no pictures\n"), std::string::npos) << table;
    // Each row has fixed-width columns in the order back end, sprites, frames, five times, fps,
    // the two lows and draw calls.
    EXPECT_NE(table.find("gl        50000       5    20.000    19.500    30.250    31.000    32.125     "
                         "50.00     31.25     31.13      9\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("12300       5"), std::string::npos) << table;
    EXPECT_NE(table.find("(search)"), std::string::npos) << table;
    EXPECT_NE(table.find("gl: 12300 sprites keep at least 60.00 fps\n"), std::string::npos) << table;

    // Each DirectX run names the DirectDraw it drew with; runs on different ones are set up apart.
    BenchReport directX = KnownReport();
    directX.runs[0].backend = directX.runs[1].backend = "dx";
    directX.runs[0].directXDevice = "system";
    directX.runs[0].device = "the system's DirectDraw 7 / Direct3D 7";
    directX.runs[1].directXDevice = "software";
    directX.runs[1].device = "Quorrel software device, 2 threads, AVX2";
    table = FormatTable(directX);
    // Their rows too.
    EXPECT_NE(table.find("\ndx-sys: system device: the system's DirectDraw 7 / Direct3D 7, R8G8B8A8, window"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\ndx-soft: software device: Quorrel software device, 2 threads, AVX2, R8G8B8A8, window"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\ndx-sys    50000"), std::string::npos) << table;
    EXPECT_NE(table.find("\ndx-soft   12300"), std::string::npos) << table;

    // The OpenGL device's runs, with the rule that chose the device and the renderer it saw.
    directX.runs[0].directXDevice = "opengl";
    directX.runs[0].device = "Quorrel OpenGL device on llvmpipe";
    directX.runs[0].deviceRule = "default: software device, since the OpenGL renderer is a software rasteriser";
    table = FormatTable(directX);
    EXPECT_NE(table.find("\ndx-gl: opengl device: Quorrel OpenGL device on llvmpipe, R8G8B8A8, window 800x600, seed "
                         "42, warm-up 2s (default: software device, since the OpenGL renderer is a software "
                         "rasteriser)\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\ndx-gl     50000"), std::string::npos) << table;
}

TEST(BenchReport, MachineFromCpuinfo) {
    // The core count is the number of processor entries, two here. The name comes from the "model
    // name" lines.
    const std::string x86 = "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC 7B13\n\n"
                            "processor\t: 1\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC 7B13\n\n";
    MachineInfo machine = MachineFromCpuinfo(x86);
    EXPECT_EQ(machine.cpu, "AMD EPYC 7B13");
    EXPECT_EQ(machine.cores, 2);

    // Some ARM kernels name the board after the processors instead.
    MachineInfo arm = MachineFromCpuinfo("processor : 0\nBogoMIPS : 108\n\nprocessor : 1\n\n"
                                         "processor : 2\n\nprocessor : 3\nModel : Raspberry Pi 4 Model B\n");
    EXPECT_EQ(arm.cpu, "Raspberry Pi 4 Model B");
    EXPECT_EQ(arm.cores, 4);

    EXPECT_EQ(MachineFromCpuinfo("").cpu, "unknown");
}

} // namespace
