// quorrel-bench's scenes as the command line names them, and the suite's score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/BenchOptions.h"
#include "tools/Comparison.h"
#include "tools/Report.h"
#include "tools/scenes/Scene.h"

namespace {

// The parsed choice always prints every option in the scene's own order with defaults filled in,
// while given keeps only the typed names in the order they were typed.
TEST(SceneChoiceText, FillsDefaultsAndTakesOptionsInAnyOrder) {
    SceneChoice choice;
    std::string error;
    ASSERT_TRUE(ParseSceneChoice("sprites", &choice, &error)) << error;
    EXPECT_EQ(choice.Text(), "sprites:size=32:count=2000:alpha-mode=blend:filter=nearest");
    // A bare scene name types no options, so given stays empty even though Text shows all four.
    EXPECT_TRUE(choice.given.empty());

    // The same choice object is reused; given lists exactly the three typed names, so the earlier
    // parse leaves nothing behind in it.
    ASSERT_TRUE(ParseSceneChoice("sprites:filter=linear:size=256:count=0", &choice, &error)) << error;
    // OptionsText is Text without the scene name, and a count of 0 is accepted.
    EXPECT_EQ(choice.OptionsText(), "size=256:count=0:alpha-mode=blend:filter=linear");
    EXPECT_EQ(choice.settings.Int("size"), 256);
    EXPECT_EQ(choice.given, (std::vector<std::string>{"filter", "size", "count"}));
}

// Each text must fail, and the message must quote the piece at fault so the user can see which
// part was refused.
TEST(SceneChoiceText, RefusesWhatIsNotThereWithTheNameInTheMessage) {
    const struct {
        const char* text;
        const char* named; // must appear in the message
    } cases[] = {
        {"sprite", "no scene \"sprite\""},
        {"", "no scene \"\""},
        {"sprites:size=7", "size must be 8 to 256"},
        {"sprites:size=257", "size must be 8 to 256"},
        {"sprites:size=-8", "size must be"},
        {"sprites:size=3e1", "size must be"},
        {"sprites:size=", "size must be"},
        {"sprites:filter=bilinear", "filter must be nearest, linear"},
        {"sprites:colour=red", "has no option \"colour\""},
        {"sprites:size", "size needs a value"},
        {"sprites:size=16:size=32", "size is given twice"},
        {"sprites:", "has no option \"\""},
        {"text:lines=0", "lines must be 1 to 100"},
    };
    // A fresh choice and error for each case keep one case's message from satisfying the next
    // one's check.
    for (const auto& c : cases) {
        SceneChoice choice;
        std::string error;
        EXPECT_FALSE(ParseSceneChoice(c.text, &choice, &error)) << c.text;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.text << ": " << error;
    }
}

// An empty list falls back to the one default scene, and "all" expands to the full registry.
TEST(SceneList, DefaultIsSpritesAndAllIsEveryScene) {
    std::vector<SceneChoice> choices;
    std::string error;
    ASSERT_TRUE(ParseSceneList({}, &choices, &error));
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_STREQ(choices[0].info->name, "sprites");

    ASSERT_TRUE(ParseSceneList({"all"}, &choices, &error)) << error;
    const std::vector<std::string> nine{"sprites", "blits",    "rotozoom", "quads",          "primitives",
                                        "text",    "upload",   "readback", "screen-pictures"};
    // Both the count and the order of the expanded scenes are checked.
    ASSERT_EQ(choices.size(), nine.size());
    for (size_t i = 0; i < nine.size(); ++i)
        EXPECT_EQ(choices[i].info->name, nine[i]);

    // The same scene with other options is another run; the very same one twice is a mistake.
    EXPECT_TRUE(ParseSceneList({"sprites:size=8", "sprites:size=64"}, &choices, &error));
    // These two texts name the same run because 32 is the default size, so the duplicate check has
    // to compare the filled-in text rather than what was typed.
    EXPECT_FALSE(ParseSceneList({"sprites", "sprites:size=32"}, &choices, &error));
    EXPECT_NE(error.find("twice"), std::string::npos);
    // "all" already includes blits, so naming blits again repeats a scene.
    EXPECT_FALSE(ParseSceneList({"all", "blits"}, &choices, &error));
}

// Every registered scene needs its own line in the listing, at least one validation frame, and a
// tolerance reason longer than 20 characters. Any frame stored for OpenGL must also be one of its
// validation frames.
TEST(SceneList, EverySceneIsDescribedAndValidatable) {
    const std::string listing = ListScenes();
    for (const SceneInfo& scene : AllBenchScenes()) {
        EXPECT_NE(listing.find(std::string(scene.name) + "\n"), std::string::npos) << scene.name;
        EXPECT_FALSE(scene.validationFrames.empty()) << scene.name;
        EXPECT_GT(std::string(scene.tolerance.reason).size(), 20u) << scene.name;
        for (int stored : scene.openGLStoredFrames)
            EXPECT_NE(std::find(scene.validationFrames.begin(), scene.validationFrames.end(), stored),
                      scene.validationFrames.end())
                << scene.name;
        // Every default is a value the option itself accepts.
        SceneChoice choice;
        std::string error;
        // Writing each option as name=default proves the defaults pass their own range and choice
        // checks.
        std::string text = scene.name;
        for (const SceneOptionInfo& option : scene.options)
            text += ":" + option.name + "=" + option.defaultValue;
        EXPECT_TRUE(ParseSceneChoice(text, &choice, &error)) << error;
    }
    // Where the back ends differ, the listing says so.
    EXPECT_NE(listing.find("UpdatePictureFromArray does nothing"), std::string::npos);
    EXPECT_NE(listing.find("OpenGL has no screen pictures"), std::string::npos);
}

// --scene takes both the separate-value form and the = form, and repeats gather in command-line
// order.
TEST(BenchOptionsScenes, SceneIsRepeatableAndListAndValidateAreFlags) {
    BenchOptions options;
    std::string error;
    ASSERT_TRUE(ParseBenchOptions({"--scene", "sprites:size=8", "--scene=blits", "--validate", "--validate-out",
                                   "out", "--list-scenes"},
                                  &options, &error))
        << error;
    EXPECT_EQ(options.scenes, (std::vector<std::string>{"sprites:size=8", "blits"}));
    EXPECT_TRUE(options.validate);
    EXPECT_TRUE(options.listScenes);
    EXPECT_EQ(options.validateFolder, "out");
    // backendsGiven records only whether --backend appeared; here it did not.
    EXPECT_FALSE(options.backendsGiven);
    // A missing or empty scene value is refused, and --validate accepts no value.
    EXPECT_FALSE(ParseBenchOptions({"--scene"}, &options, &error));
    EXPECT_FALSE(ParseBenchOptions({"--scene="}, &options, &error));
    EXPECT_FALSE(ParseBenchOptions({"--validate=yes"}, &options, &error));
    ASSERT_TRUE(ParseBenchOptions({"--backend", "dx"}, &options, &error));
    EXPECT_TRUE(options.backendsGiven);
}

// The score is the geometric mean of the rates: {10, 1000} gives sqrt(10000) = 100, and {2, 8, 4}
// gives the cube root of 64 = 4.
TEST(SuiteScore, IsTheGeometricMeanAndZeroWithoutAFairRate) {
    EXPECT_DOUBLE_EQ(SuiteScore({100}), 100);
    EXPECT_NEAR(SuiteScore({10, 1000}), 100, 1e-9);
    EXPECT_NEAR(SuiteScore({2, 8, 4}), 4, 1e-12);
    // A large and a small rate do not overflow or vanish.
    EXPECT_NEAR(SuiteScore({1e300, 1e-300}), 1, 1e-9);
    // With no rates, or with any rate that is zero, negative, NaN or infinite, the whole score is
    // 0 rather than a mean over the remaining rates.
    EXPECT_EQ(SuiteScore({}), 0);
    EXPECT_EQ(SuiteScore({100, 0}), 0);
    EXPECT_EQ(SuiteScore({100, -5}), 0);
    EXPECT_EQ(SuiteScore({100, NAN}), 0);
    EXPECT_EQ(SuiteScore({100, INFINITY}), 0);
}

// Builds a steady run of 50 frames of ms each, so the median is ms and the rate is 1000 / ms; for
// example, 2 ms gives 500 fps.
RunResult SceneRun(const std::string& scene, const std::string& options, double ms) {
    RunResult run;
    run.backend = "gl";
    run.window = "window";
    run.sprites = 100;
    run.scene = scene;
    run.sceneOptions = options;
    run.frameMs.assign(50, ms);
    run.stats.frames = 50;
    run.stats.medianMs = ms;
    run.stats.fps = 1000 / ms;
    return run;
}

TEST(SceneReports, JsonKeepsScenesAndScores) {
    BenchReport report;
    report.machine.cpu = "cpu";
    report.runs = {SceneRun("blits", "count=100:kind=alpha", 2), SceneRun("text", "lines=30:colours=4", 4)};
    // 353.55 matches the two runs' rates: 1000/2 = 500 and 1000/4 = 250, and sqrt(500 × 250) ≈
    // 353.55.
    report.scores = {{"gl", "", 353.55, {"blits:count=100:kind=alpha", "text:lines=30:colours=4"}}};
    BenchReport back;
    std::string error;
    ASSERT_TRUE(ReadJson(FormatJson(report), &back, &error)) << error;
    ASSERT_EQ(back.runs.size(), 2u);
    EXPECT_EQ(back.runs[0].scene, "blits");
    EXPECT_EQ(back.runs[1].sceneOptions, "lines=30:colours=4");
    ASSERT_EQ(back.scores.size(), 1u);
    EXPECT_EQ(back.scores[0].scenes, report.scores[0].scenes);
    EXPECT_NEAR(back.scores[0].score, 353.55, 0.01);
    // The CSV puts the scene and its options in adjacent columns.
    EXPECT_NE(FormatCsv(report).find(",blits,count=100:kind=alpha"), std::string::npos);
    EXPECT_NE(FormatTable(report).find("score gl: 353.55"), std::string::npos);

    // A file from before scenes: sprites runs, no options written.
    std::string old = FormatJson(report);
    // Erasing each run's scene key, trailing comma included, still leaves JSON the reader must
    // accept, and a run without a scene reads back as sprites.
    for (const char* field : {"\"scene\": \"blits\",", "\"scene\": \"text\","}) {
        const size_t at = old.find(field);
        ASSERT_NE(at, std::string::npos);
        old.erase(at, std::string(field).size());
    }
    ASSERT_TRUE(ReadJson(old, &back, &error)) << error;
    EXPECT_EQ(back.runs[0].scene, "sprites");
}

// Runs pair up by scene plus options, whatever their order in each report, and each pair is named
// scene:options.
TEST(SceneReports, CompareLinesUpByScenesAndOptionsAndRefusesUnlikeOnes) {
    BenchReport a, b;
    a.runs = {SceneRun("blits", "count=100:kind=alpha", 2), SceneRun("text", "lines=30:colours=4", 4)};
    b.runs = {SceneRun("text", "lines=30:colours=4", 4), SceneRun("blits", "count=100:kind=alpha", 2)};
    Comparison same = CompareReports(a, b, CompareSettings());
    ASSERT_EQ(same.runs.size(), 2u);
    EXPECT_EQ(same.runs[0].scene, "blits:count=100:kind=alpha");
    EXPECT_EQ(same.runs[1].scene, "text:lines=30:colours=4");
    EXPECT_EQ(same.Compared(), 2);

    // Another scene, or the same scene with other options, is not a partner.
    b.runs = {SceneRun("text", "lines=30:colours=8", 4), SceneRun("quads", "count=100:kind=both", 2)};
    Comparison unlike = CompareReports(a, b, CompareSettings());
    EXPECT_EQ(unlike.Compared(), 0);
    EXPECT_EQ(unlike.onlyInA.size(), 2u);
    EXPECT_EQ(unlike.onlyInB.size(), 2u);
    // With nothing paired and runs on both sides, the status comes out 1.
    EXPECT_EQ(ComparisonStatus(unlike, false), 1);

    // An older file's sprites runs (no options) meet today's sprites runs.
    a.runs = {SceneRun("sprites", "", 2)};
    // A sprites run with empty options pairs with one carrying the full default options.
    b.runs = {SceneRun("sprites", "size=32:count=100:alpha-mode=blend:filter=nearest", 2)};
    EXPECT_EQ(CompareReports(a, b, CompareSettings()).Compared(), 1);
}

// Scores are set side by side only when their scene lists match, so 100 against 110 shows +10.0 %.
TEST(SceneReports, ScoresCompareOnlyOverTheSameScenes) {
    BenchReport a, b;
    a.scores = {{"gl", "", 100, {"sprites:x", "blits:y"}}};
    b.scores = {{"gl", "", 110, {"sprites:x", "blits:y"}}};
    Comparison same = CompareReports(a, b, CompareSettings());
    ASSERT_EQ(same.scores.size(), 1u);
    EXPECT_NE(same.scores[0].find("+10.0 %"), std::string::npos) << same.scores[0];
    // Once blits is dropped from B's list, the score is reported as not compared, and the
    // formatted comparison says the scenes differ.
    b.scores[0].scenes = {"sprites:x"};
    Comparison other = CompareReports(a, b, CompareSettings());
    ASSERT_EQ(other.scores.size(), 1u);
    EXPECT_NE(other.scores[0].find("not compared"), std::string::npos) << other.scores[0];
    EXPECT_NE(FormatComparison(other, "A", "B").find("different scenes"), std::string::npos);
}

} // namespace
