// gltolv-tool check [DIR]: lints the production in DIR (quoril.dat and the files on
// disk that take precedence over its members) and prints one line per finding.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "resources/data_folder.h"
#include "resources/package.h"
#include "tools/check/check.h"
#include "tools/commands.h"

namespace check {

namespace {

// Exits with 2, which callers can tell apart from the 1 that runCheck returns when it has
// findings; the message and the one-line usage go to standard error.
int usage(const std::string& message) {
    std::fprintf(stderr, "check: %s\nusage: gltolv-tool check [DIR]\n", message.c_str());
    return 2;
}

// The package as the player opens it, from the working directory.
void checkPackage(CheckReport& report) {
    // The status is read right after this open, so the message can tell a package that is simply
    // absent from one that exists but fails to open.
    DataPackage* package = OpenPackage(PackageName);
    PackageStatus status = packageStatus();
    if (!package) {
        report.add(Severity::Warning, PackageName, 0,
                   status == PackageStatus::NotFound
                       ? std::string("not found; the player reads every file from disk")
                       : "cannot be opened (status " + std::to_string(statusNumber(status)) +
                             "); the player reads every file from disk");
        return;
    }
    // Only these three statuses, reported together with an open package, count as damage. The
    // member count shows how far the directory was read before it broke. Any other status with an
    // open package adds no finding.
    if (status == PackageStatus::BadSignature || status == PackageStatus::NameTooLong ||
        status == PackageStatus::ExtraTooLong)
        report.add(Severity::Error, PackageName, 0,
                   "the directory is damaged (status " + std::to_string(statusNumber(status)) + ") after " +
                       std::to_string(package->entries.size()) + " members; the player cannot find the rest");
}

// The definition file or the timeline: missing or unreadable is an error of its own.
const Resource* mainFile(CheckReport& report, const char* name, const char* consequence) {
    // A missing file and an unreadable file both report one error that ends with the caller's
    // consequence, for example "...; the player has nothing to show". Both return null, so the
    // caller skips the parsing that depends on the file.
    const Resource& r = findResource(name);
    if (!r.found) {
        report.add(Severity::Error, name, 0,
                   std::string("is not in ") + PackageName + " or on disk; " + consequence);
        return nullptr;
    }
    if (!r.problem.empty()) {
        report.add(Severity::Error, name, 0, r.problem + "; " + consequence);
        return nullptr;
    }
    return &r;
}

int runCheck(const std::vector<std::string>& args) {
    if (args.size() > 1) return usage("too many arguments");
    std::string dir = args.empty() ? defaultProductionFolder() : args[0];
    // A lone "-" is taken as a directory name. Any other word starting with '-' is rejected: "-v"
    // gives "unknown option -v" and exit 2.
    if (!dir.empty() && dir[0] == '-' && dir != "-") return usage("unknown option " + dir);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return usage(dir + " is not a directory");
    // The player finds its files relative to the working directory.
    if (chdir(dir.c_str()) != 0) return usage("cannot enter " + dir);

    CheckReport report;
    checkPackage(report);
    Production production;
    std::vector<DefinitionLine> lines;
    // When the definitions are missing, lines stays empty and the section, material, scene and
    // sprite checks still run on the empty list.
    if (const Resource* defs =
            mainFile(report, DefinitionName, "the player defines no materials, sprites, move lists or scenes"))
        lines = readDefinitionLines(report, defs->bytes);
    checkSectionNames(report, lines);
    checkMaterials(report, lines, production);
    checkScenes(report, lines, production);
    checkSprites(report, lines, production);
    TimelineCounts counts;
    // The timeline check runs after the definition checks and is given the same production they
    // were passed.
    if (const Resource* script = mainFile(report, TimelineName, "the player has nothing to show"))
        counts = checkTimeline(report, script->bytes, production);

    std::fputs(formatFindings(report).c_str(), stdout);
    int errors = report.count(Severity::Error), warnings = report.count(Severity::Warning);
    std::printf("check: %d error(s), %d warning(s); %zu materials, %zu sprites, %zu move lists, %zu scenes, "
                "%d tracks, %d effects\n",
                errors, warnings, production.materials.size(), production.sprites.size(),
                production.moveLists.size(), production.scenes.size(), counts.tracks, counts.effects);
    // The early usage returns never reach this call, and no package is opened before checkPackage.
    closePackages();
    // Warnings also make the exit status 1. The result is 0 only when the report holds no error
    // and no warning.
    return errors + warnings > 0 ? 1 : 0;
}

}  // namespace

}  // namespace check

const ToolCommand CheckCommand = {"check", "check [DIR]", &check::runCheck};
