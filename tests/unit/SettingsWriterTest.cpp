#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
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

} // namespace
