// Where the file and folder choosers open, by a table of what exists.
#include <gtest/gtest.h>

#include <set>

#include "settings/services/chooser_start.h"

namespace kestrine::settings {
namespace {

TEST(ChooserStart, RememberedFolderElsePicturesElseHome) {
    const std::set<std::string> folders{"/home/ann", "/home/ann/Pictures", "/media/photos/"};
    auto isFolder = [&folders](const std::string& path) { return folders.count(path) > 0; };
    const std::optional<std::string> pictures = "/home/ann/Pictures";
    const struct {
        const char* remembered;
        std::optional<std::string> pictures;
        std::string want;
        bool fromHistory;
    } cases[] = {
        {"/media/photos/", pictures, "/media/photos/", true},
        {"", pictures, "/home/ann/Pictures", false},
        {"/media/gone/", pictures, "/home/ann/Pictures", false},    // unplugged since
        {"", std::nullopt, "/home/ann", false},                     // no XDG pictures folder
        {"", std::string("/home/ann/Bilder"), "/home/ann", false},  // named but never made
        {"", std::string(), "/home/ann", false},
    };
    for (const auto& c : cases) {
        const ChooserStart start =
            ChooseStartFolder(c.remembered, c.pictures, "/home/ann", isFolder);
        EXPECT_EQ(start.folder, c.want) << c.remembered;
        EXPECT_EQ(start.remembered, c.fromHistory) << c.remembered;
    }
}

}  // namespace
}  // namespace kestrine::settings
