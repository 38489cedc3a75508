#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/SettingsWriter.h"
#include "tests/unit/TempFolder.h"

namespace {

std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in a folder, so that a file left beside the settings shows.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(listing);
    }
    return names;
}

TEST(SettingsWriter, ReplacesTheWholeFileWithTheThreeLines) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string path =
        folder.Write("options.ini", "; by hand\n[options]\nfullscreen=0\nopengl=0\nextra=1\n");
    EXPECT_TRUE(WriteSettingsFile(path.c_str(), true, false, nullptr));
    EXPECT_EQ(Content(path), "[options]\nfullscreen=1\nopengl=0\n");
    EXPECT_TRUE(WriteSettingsFile(path.c_str(), false, true, nullptr));
    EXPECT_EQ(Content(path), "[options]\nfullscreen=0\nopengl=1\n");
    EXPECT_EQ(Names(folder.path), std::vector<std::string>{"options.ini"});
}

// Files may not grow at all (as on a full disk), with the signal for that ignored as a shell's
// "ulimit -f" leaves it: writes fail instead.
class NoRoomForFiles {
public:
    NoRoomForFiles() {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomForFiles() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

TEST(SettingsWriter, AFailedWriteKeepsTheOldFileAndTellsWhy) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string old = "; by hand\n[options]\nfullscreen=0\nopengl=0\n";
    const std::string path = folder.Write("options.ini", old);
    {
        NoRoomForFiles noRoom;
        std::string reason;
        EXPECT_FALSE(WriteSettingsFile(path.c_str(), true, true, &reason));
        EXPECT_FALSE(reason.empty());
    }
    EXPECT_EQ(Content(path), old);
    EXPECT_EQ(Names(folder.path), std::vector<std::string>{"options.ini"});

    // A folder of that name cannot be replaced: it stays with what it holds.
    const std::string folderPath = folder.Path("settings");
    ASSERT_EQ(mkdir(folderPath.c_str(), 0755), 0);
    const std::string kept = folder.Write("settings/kept", "kept");
    std::string reason;
    EXPECT_FALSE(WriteSettingsFile(folderPath.c_str(), true, true, &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Content(kept), "kept");
    EXPECT_EQ(Names(folderPath), std::vector<std::string>{"kept"});
    EXPECT_EQ(Names(folder.path).size(), 2u) << "no new file left beside them";
    std::remove(kept.c_str());
    rmdir(folderPath.c_str());
}

} // namespace
