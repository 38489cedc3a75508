#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/SettingsWriter.h"
#include "tests/unit/FolderContents.h"
#include "tests/unit/TempFolder.h"

namespace {

// The bytes a file written in text mode holds for text: the settings file is a text file, so
// its lines end as this system's text files do.
std::string AsTextFile(TempFolder& folder, const std::string& text) {
    const std::string path = folder.Track(folder.Path("text-mode"));
    FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(file, nullptr);
    if (!file) return text;
    std::fputs(text.c_str(), file);
    std::fclose(file);
    const std::string bytes = Content(path);
    std::remove(path.c_str());
    return bytes;
}

TEST(SettingsWriter, ReplacesTheWholeFileWithTheThreeLines) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string path =
        folder.Write("options.ini", "; by hand\n[options]\nfullscreen=0\nopengl=0\nextra=1\n");
    EXPECT_TRUE(WriteSettingsFile(path.c_str(), true, false, nullptr));
    EXPECT_EQ(Content(path), AsTextFile(folder, "[options]\nfullscreen=1\nopengl=0\n"));
    EXPECT_TRUE(WriteSettingsFile(path.c_str(), false, true, nullptr));
    EXPECT_EQ(Content(path), AsTextFile(folder, "[options]\nfullscreen=0\nopengl=1\n"));
    EXPECT_EQ(Names(folder.path), std::vector<std::string>{"options.ini"});
}

TEST(SettingsWriter, AFolderInTheWayStaysWithWhatItHolds) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string folderPath = folder.Path("settings");
    ASSERT_TRUE(std::filesystem::create_directory(folderPath));
    const std::string kept = folder.Write("settings/kept", "kept");
    std::string reason;
    EXPECT_FALSE(WriteSettingsFile(folderPath.c_str(), true, true, &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Content(kept), "kept");
    EXPECT_EQ(Names(folderPath), std::vector<std::string>{"kept"});
    EXPECT_EQ(Names(folder.path).size(), 1u) << "no new file left beside it";
    std::remove(kept.c_str());
    std::filesystem::remove(folderPath);
}

// A settings file linked from elsewhere (a dotfiles folder) stays a link: the file it leads to,
// however many links away and whether the link is relative or absolute, gets the settings.
TEST(SettingsWriter, ALinkStaysALinkAndItsTargetGetsTheSettings) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    namespace fs = std::filesystem;
    const std::string program = folder.Path("program"), dotfiles = folder.Path("dotfiles");
    ASSERT_TRUE(fs::create_directory(program));
    ASSERT_TRUE(fs::create_directory(dotfiles));
    const std::string target = dotfiles + "/quorrel.ini", link = program + "/options.ini";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // link, what it points to
    } cases[] = {
        {"absolute", {{link, target}}},
        {"relative", {{link, "../dotfiles/quorrel.ini"}}},
        {"through a second link", {{link, "middle.ini"}, {program + "/middle.ini", target}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("dotfiles/quorrel.ini", "[options]\nfullscreen=1\nopengl=1\n");
        std::error_code error;
        for (const auto& made : c.links) {
            fs::create_symlink(made.second, made.first, error);
            if (error) GTEST_SKIP() << "this system makes no symbolic links: " << error.message();
        }
        ASSERT_TRUE(WriteSettingsFile(link.c_str(), false, false, nullptr));
        EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced by a file";
        EXPECT_EQ(Content(target), AsTextFile(folder, "[options]\nfullscreen=0\nopengl=0\n"));
        EXPECT_EQ(Content(link), Content(target));
        EXPECT_EQ(Names(dotfiles), std::vector<std::string>{"quorrel.ini"}) << "a file left beside the target";
        EXPECT_EQ(Names(program).size(), c.links.size()) << "a file left beside the link";
        fs::remove_all(program);
        fs::create_directory(program);
    }
    fs::remove_all(program);
    fs::remove_all(dotfiles);
}

} // namespace
