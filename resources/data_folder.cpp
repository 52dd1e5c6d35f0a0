// The production's data folder: the places looked in and the first that holds it.
#include "resources/data_folder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string installedDataFolder(const std::string& executable) {
    if (executable.empty()) return "";
    // For "/usr/bin/gltolv" the parent is "/usr/bin", the appended steps give
    // "/usr/bin/../share/gltolv", and lexically_normal folds that to "/usr/share/gltolv" without
    // touching the disk.
    return (fs::path(executable).parent_path() / ".." / "share" / "gltolv").lexically_normal().string();
}

std::string installedDataFolderOfThisProgram() {
    std::error_code ec;
    // When the link cannot be read, ec is set and the empty result makes dataPlaces leave the
    // installed folder out.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : installedDataFolder(self.string());
}

std::vector<DataPlace> dataPlaces(const std::string& chosen, const std::string& workingDirectory,
                                  const std::string& installedFolder) {
    // A folder given with --data replaces both defaults, so only that place is searched and named
    // on failure.
    if (!chosen.empty()) return {{chosen, "given with --data"}};
    std::vector<DataPlace> places{{workingDirectory, "the working directory"}};
    std::error_code ec;
    // The error-code overload of equivalent returns false on error, so an installed folder that
    // cannot be compared is still added.
    if (!installedFolder.empty() && !fs::equivalent(workingDirectory, installedFolder, ec))
        places.push_back({installedFolder, "where the programs are installed"});
    return places;
}

DataSearch findProductionData(const std::vector<DataPlace>& places) {
    DataSearch search;
    for (const DataPlace& place : places) {
        // The place is recorded before it is checked, so tried also holds the place that was found
        // and dataSearchFailure can name every place looked at.
        search.tried.push_back(place);
        std::error_code ec;
        for (const char* name : {ProductionPackageName, ProductionMusicName}) {
            // Either file is enough, and an error while checking counts as not found.
            if (fs::is_regular_file(fs::path(place.folder) / name, ec)) {
                search.found = true;
                search.folder = place.folder;
                return search;
            }
        }
    }
    return search;
}

std::string dataSearchFailure(const DataSearch& search) {
    std::string places;
    for (size_t i = 0; i < search.tried.size(); ++i) {
        // Three places give "a, b or c", two give "a or b", and one gives just "a".
        if (i > 0) places += i + 1 == search.tried.size() ? " or " : ", ";
        places += search.tried[i].folder + " (" + search.tried[i].role + ")";
    }
    return std::string("neither ") + ProductionPackageName + " nor " + ProductionMusicName + " is in " + places;
}

std::string dataFile(const std::string& folder, const std::string& name) {
    // Names stay relative here, so "quoril.dat" is returned rather than "./quoril.dat".
    if (folder.empty() || folder == ".") return name;
    return (fs::path(folder) / name).string();
}

std::string defaultProductionFolder() {
    std::error_code ec;
    const std::string working = fs::current_path(ec).string();
    const DataSearch search = findProductionData(dataPlaces("", working, installedDataFolderOfThisProgram()));
    // A find in the working directory returns "." so names stay relative, and a failed search also
    // returns "."; only a find elsewhere returns that folder.
    return search.found && search.folder != working ? search.folder : ".";
}
