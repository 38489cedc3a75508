#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"
#include "app/SettingsLocation.h"
#include "tools/Baselines.h"
#include "tests/unit/StandardErrorPipe.h"
#include "platform/linux/win32/System.h"
#include "platform/shared/UserFolders.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Runs in a program folder of its own, with the user's folders under a scratch home; the
// environment and working directory are put back afterwards.
class SettingsLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.Ok());
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previousDirectory = here;
        Remember("XDG_CONFIG_HOME", savedConfig, hadConfig);
        Remember("HOME", savedHome, hadHome);
        program = root.Path("program");
        config = root.Path("config");
        ASSERT_EQ(mkdir(program.c_str(), 0755), 0);
        ASSERT_EQ(chdir(program.c_str()), 0);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("HOME", root.Path("home").c_str(), 1);
        userFile = config + "/quorrel/options.ini";
    }
    void TearDown() override {
        EXPECT_EQ(chdir(previousDirectory.c_str()), 0);
        Restore("XDG_CONFIG_HOME", savedConfig, hadConfig);
        Restore("HOME", savedHome, hadHome);
        EXPECT_EQ(std::system(("rm -rf '" + root.path + "'/*").c_str()), 0);
    }

    static void Remember(const char* name, std::string& value, bool& had) {
        const char* current = std::getenv(name);
        had = current != nullptr;
        if (had) value = current;
    }
    static void Restore(const char* name, const std::string& value, bool had) {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }

    std::string ToRead() { return SettingsFileToRead(); }

    TempFolder root;
    std::string previousDirectory, savedConfig, savedHome, program, config, userFile;
    bool hadConfig = false, hadHome = false;
};

} // namespace

TEST_F(SettingsLocationTest, AWritableProgramFolderKeepsTheSettingsBesideTheProgram) {
    EXPECT_EQ(ToRead(), "options.ini");
    ASSERT_TRUE(WriteSettings(true, false));
    EXPECT_EQ(Contents(program + "/options.ini"), "[options]\nfullscreen=1\nopengl=0\n");
    EXPECT_FALSE(IsDirectory(config)) << "nothing is made in the user's folders";
    EXPECT_EQ(ToRead(), "options.ini");
}

TEST_F(SettingsLocationTest, SettingsThatCannotBeWrittenBesideTheProgramGoToTheUsersCopyFromThenOn) {
    // A directory of that name stands for a folder nobody may write, root included.
    ASSERT_EQ(mkdir((program + "/options.ini").c_str(), 0755), 0);
    {
        StandardErrorPipe standardError;
        ASSERT_TRUE(WriteSettings(false, true));
        const std::string said = standardError.Take();
        EXPECT_NE(said.find("kept in " + userFile + " instead"), std::string::npos) << said;
    }
    EXPECT_EQ(Contents(userFile), "[options]\nfullscreen=0\nopengl=1\n");
    EXPECT_EQ(ToRead(), userFile);

    // Once the user has a copy it is read and written, even where the program folder is writable.
    ASSERT_EQ(rmdir((program + "/options.ini").c_str()), 0);
    ASSERT_TRUE(WriteSettings(true, true));
    EXPECT_EQ(Contents(userFile), "[options]\nfullscreen=1\nopengl=1\n");
    EXPECT_EQ(Contents(program + "/options.ini"), "<missing>");
    EXPECT_EQ(ToRead(), userFile);
}

TEST_F(SettingsLocationTest, TheUsersFolderFollowsTheBaseDirectoryRules) {
    const std::string home = root.Path("home");
    const struct {
        const char* config; // nullptr: unset
        const char* home;
        std::string expected; // empty: no user folder
    } cases[] = {
        {nullptr, home.c_str(), home + "/.config/quorrel/options.ini"},
        {"", home.c_str(), home + "/.config/quorrel/options.ini"},
        {"relative/config", home.c_str(), home + "/.config/quorrel/options.ini"},
        {config.c_str(), home.c_str(), userFile},
        {nullptr, nullptr, ""},
        {nullptr, "relative-home", ""},
    };
    for (const auto& c : cases) {
        if (c.config)
            setenv("XDG_CONFIG_HOME", c.config, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(UserSettingsPath(true), c.expected);
        if (!c.expected.empty()) {
            const std::string folder =
                c.expected.substr(0, c.expected.size() - std::string("/options.ini").size());
            EXPECT_TRUE(IsDirectory(folder)) << folder << " is made with its parents";
        }
    }
}

// The data folder (where the benchmark keeps its baselines) follows the same rules with
// XDG_DATA_HOME and ~/.local/share.
TEST_F(SettingsLocationTest, TheUsersDataFolderFollowsTheBaseDirectoryRules) {
    std::string savedData;
    bool hadData = false;
    Remember("XDG_DATA_HOME", savedData, hadData);
    const struct {
        const char* data; // nullptr: unset
        const char* home;
        const char* expected; // empty: no data folder
    } cases[] = {
        {"/data", "/home/u", "/data"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {"rel/data", "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, ""},
        {nullptr, "relative-home", ""},
    };
    for (const auto& c : cases) {
        Restore("XDG_DATA_HOME", c.data ? c.data : "", c.data != nullptr);
        Restore("HOME", c.home ? c.home : "", c.home != nullptr);
        std::string why;
        EXPECT_EQ(platform::UserFolderPath(platform::UserFolder::Data, &why), c.expected);
        if (c.expected[0] == '\0') {
            EXPECT_EQ(why, "neither XDG_DATA_HOME nor HOME names an absolute folder: set one of them");
        }
        EXPECT_EQ(BaselineFolder(), c.expected[0] ? std::string(c.expected) + "/quorrel/baselines" : "");
    }
    Restore("XDG_DATA_HOME", savedData, hadData);
}

TEST_F(SettingsLocationTest, NowhereToWriteKeepsWhatIsThereAndSaysSo) {
    ASSERT_EQ(mkdir((program + "/options.ini").c_str(), 0755), 0);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    {
        StandardErrorPipe standardError;
        EXPECT_FALSE(WriteSettings(true, false));
        const std::string said = standardError.Take();
        EXPECT_NE(said.find("could not write options.ini"), std::string::npos) << said;
    }
    EXPECT_EQ(ToRead(), "options.ini");
    EXPECT_TRUE(IsDirectory(program + "/options.ini"));

    // A settings folder that is a file cannot hold the user's copy either.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::ofstream(config) << "not a folder";
    EXPECT_FALSE(WriteSettings(true, false));
}

// Folders as long as the system takes them: the settings go to the user's copy there when the
// program folder refuses them, and baselines are kept there.
TEST_F(SettingsLocationTest, LongFoldersAreTakenWhole) {
    std::string deep = config;
    for (int i = 0; i < 4; ++i)
        deep += "/" + std::string(100, char('a' + i));
    setenv("XDG_CONFIG_HOME", deep.c_str(), 1);
    const std::string longUserFile = deep + "/quorrel/options.ini";
    EXPECT_EQ(UserSettingsPath(false), longUserFile);
    ASSERT_EQ(mkdir((program + "/options.ini").c_str(), 0755), 0);
    ASSERT_TRUE(WriteSettings(false, true));
    EXPECT_EQ(Contents(longUserFile), "[options]\nfullscreen=0\nopengl=1\n");
    EXPECT_EQ(ToRead(), longUserFile);

    std::string savedData;
    bool hadData = false;
    Remember("XDG_DATA_HOME", savedData, hadData);
    const std::string data = root.Path("data") + "/" + std::string(200, 'd') + "/" + std::string(200, 'e');
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(BaselineFolder(), data + "/quorrel/baselines");
    std::string error;
    EXPECT_TRUE(SaveBaseline(BaselineFolder(), "main", "{}\n", &error)) << error;
    EXPECT_EQ(Contents(data + "/quorrel/baselines/main.json"), "{}\n");
    Restore("XDG_DATA_HOME", savedData, hadData);
}

// A user's copy is taken only when it holds the settings; otherwise the program folder's file
// is read and written, and the user's copy is left alone.
TEST_F(SettingsLocationTest, AUsersCopyWithoutSettingsDoesNotWin) {
    const std::string programFile = program + "/options.ini";
    const struct {
        const char* user;
        bool wins;
    } cases[] = {
        {"", false},
        {"\n\n", false},
        {"; nothing yet\n", false},
        {"[display]\nfullscreen=1\n", false},
        {"[options]\n", false},
        {"[options]\nfullscreen=1\n", true},
        {"[options]\nopengl=0\n", true},
    };
    ASSERT_EQ(mkdir(config.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((config + "/quorrel").c_str(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        std::ofstream(userFile, std::ios::binary) << c.user;
        std::ofstream(programFile, std::ios::binary) << "[options]\nfullscreen=0\nopengl=0\n";
        EXPECT_EQ(ToRead(), c.wins ? userFile : "options.ini");
        ASSERT_TRUE(WriteSettings(true, true));
        const std::string written = "[options]\nfullscreen=1\nopengl=1\n";
        EXPECT_EQ(Contents(c.wins ? userFile : programFile), written);
        EXPECT_EQ(Contents(c.wins ? programFile : userFile),
                  c.wins ? "[options]\nfullscreen=0\nopengl=0\n" : c.user);
    }
}
