// The places a production is looked for, which one wins, and the sentence for none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "resources/data_folder.h"
#include "test_support.h"

namespace fs = std::filesystem;

// The installed folder is share/gltolv under the parent of the program's folder. The ".." case
// shows the path is normalised first, and an empty program path gives an empty result.
TEST(DataFolder, TheInstalledFolderIsShareGltolvBesideTheProgramsFolder) {
    EXPECT_EQ(installedDataFolder("/usr/bin/gltolv"), "/usr/share/gltolv");
    EXPECT_EQ(installedDataFolder("/opt/demo/bin/gltolv-tool"), "/opt/demo/share/gltolv");
    EXPECT_EQ(installedDataFolder("/opt/demo/bin/../bin/gltolv"), "/opt/demo/share/gltolv");
    EXPECT_EQ(installedDataFolder(""), "");
}

TEST(DataFolder, PlacesAreTheWorkingDirectoryThenTheInstalledOneUnlessOneIsChosen) {
    const fs::path work = makeTempDir("data-places");
    // With no folder chosen, the working directory is tried before the installed folder.
    const auto places = dataPlaces("", work.string(), "/usr/share/gltolv");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].folder, work.string());
    EXPECT_EQ(places[1].folder, "/usr/share/gltolv");

    // A chosen folder replaces both other places.
    const auto chosen = dataPlaces("/srv/quoril", work.string(), "/usr/share/gltolv");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].folder, "/srv/quoril");

    // A program run from its own data folder looks there once.
    EXPECT_EQ(dataPlaces("", work.string(), (work / ".").string()).size(), 1u);
    // An installed folder that is empty, or that names the working directory once normalised, is
    // dropped, leaving one place.
    EXPECT_EQ(dataPlaces("", work.string(), "").size(), 1u);
}

TEST(DataFolder, TheFirstPlaceHoldingEitherFileWins) {
    const fs::path root = makeTempDir("data-search");
    const fs::path empty = root / "empty", music = root / "music", package = root / "package";
    for (const fs::path& p : {empty, music, package}) fs::create_directories(p);
    std::ofstream(music / ProductionMusicName) << "x";
    std::ofstream(package / ProductionPackageName) << "x";
    // A folder named like the package is not the package.
    fs::create_directories(empty / ProductionPackageName);

    // tried lists each place looked at up to and including the winner, or every place when none
    // holds either file. In the first case the empty folder is passed over even though it holds a
    // directory with the package's name. In the last case a folder that does not exist is simply
    // tried and counted.
    const struct {
        const char* name;
        std::vector<DataPlace> places;
        bool found;
        fs::path folder;
        size_t tried;
    } cases[] = {
        {"music only counts", {{empty.string(), "a"}, {music.string(), "b"}, {package.string(), "c"}}, true, music, 2},
        {"package first", {{package.string(), "a"}, {music.string(), "b"}}, true, package, 1},
        {"none", {{empty.string(), "a"}, {(root / "absent").string(), "b"}}, false, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DataSearch s = findProductionData(c.places);
        EXPECT_EQ(s.found, c.found);
        EXPECT_EQ(fs::path(s.folder), c.folder);
        EXPECT_EQ(s.tried.size(), c.tried);
    }
}

// The message joins the places with "or", in the order they were tried, each followed by its
// description in parentheses.
TEST(DataFolder, AFailedSearchNamesEveryPlaceWithWhatItIs) {
    DataSearch two;
    two.tried = {{"/home/a", "the working directory"}, {"/usr/share/gltolv", "where the programs are installed"}};
    EXPECT_EQ(dataSearchFailure(two),
              "neither quoril.dat nor quoril.mp3 is in /home/a (the working directory) or /usr/share/gltolv (where "
              "the programs are installed)");
    DataSearch one;
    one.tried = {{"/srv/q", "given with --data"}};
    EXPECT_EQ(dataSearchFailure(one), "neither quoril.dat nor quoril.mp3 is in /srv/q (given with --data)");
}
