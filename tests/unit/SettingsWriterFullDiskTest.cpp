#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "app/SettingsWriter.h"
#include "tests/unit/FolderContents.h"
#include "tests/unit/TempFolder.h"

namespace {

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
}

} // namespace
