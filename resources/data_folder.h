// Where a production's two files are found: the working directory first, then the
// folder they are installed in beside the programs (share/gltolv), unless the user
// names one. Opening the files is the package reader's and the sound module's job.
#pragma once
#include <string>
#include <vector>

constexpr const char* ProductionPackageName = "quoril.dat";
constexpr const char* ProductionMusicName = "quoril.mp3";

// A folder the search looks in, and what it is to the user ("the working directory").
struct DataPlace {
    std::string folder;
    std::string role;
};

// The outcome of a search: the first place that holds either file, or none.
struct DataSearch {
    bool found = false;
    std::string folder;               // the place found; empty when none
    std::vector<DataPlace> tried;     // every place looked at, in order
};

// The installed data folder of a program at `executable`: its folder's
// ../share/gltolv, without the "..". Empty for an empty path.
std::string installedDataFolder(const std::string& executable);

// The running program's installed data folder (from /proc/self/exe); empty when
// the program's path cannot be read.
std::string installedDataFolderOfThisProgram();

// The places to look in: `chosen` alone when given (--data DIR), else the working
// directory and then the installed folder (left out when empty or the same).
std::vector<DataPlace> dataPlaces(const std::string& chosen, const std::string& workingDirectory,
                                  const std::string& installedFolder);

// Looks for the package or the music in each place, in order.
DataSearch findProductionData(const std::vector<DataPlace>& places);

// "neither quoril.dat nor quoril.mp3 is in /a (the working directory) or /b (where
// the programs are installed)": the sentence for a search that found nothing.
std::string dataSearchFailure(const DataSearch& search);

// `name` inside `folder` ("quoril.dat" stays relative when the folder is ".").
std::string dataFile(const std::string& folder, const std::string& name);

// The folder a program reads when none is named: the first place of the search
// (the working directory, then the installed folder) that holds the production,
// else "." so that its files on disk are read and what is missing is reported there.
std::string defaultProductionFolder();
