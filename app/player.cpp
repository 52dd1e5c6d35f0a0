// Start-up sequence of the player, snapshot rendering and the main loop.
#include "app/player.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/benchmark.h"
#include "app/display.h"
#include "app/dump_scenes.h"
#include "app/export.h"
#include "app/export_plan.h"
#include "app/frame.h"
#include "app/gl_setup.h"
#include "app/launcher.h"
#include "app/loading.h"
#include "app/live_link.h"
#include "app/options.h"
#include "app/shell.h"
#include "app/snapshot_stats.h"
#include "app/startup_times.h"
#include "core/clock.h"
#include "core/graphics.h"
#include "core/quit_poll.h"
#include "platform/display.h"
#include "platform/display_modes.h"
#include "platform/messages.h"
#include "platform/png_io.h"
#include "platform/sound.h"
#include "render/stats.h"
#include "resources/data_folder.h"
#include "resources/files.h"
#include "resources/package.h"
#include "timeline/script.h"

namespace {
// Finds the production's folder (the working directory, the installed one, or --data),
// tells the music's opener where it is and opens the data package. Without the
// package the player still reads files on disk (that is how productions are made), so
// a package that is missing or damaged is reported by name and place, and play goes on.
// False when --data names no folder.
bool openDataPackage(const std::string& chosenFolder) {
    std::error_code ec;
    if (!chosenFolder.empty() && !std::filesystem::is_directory(chosenFolder, ec)) {
        std::fprintf(stderr, "gltolv: --data %s is not a folder\n", chosenFolder.c_str());
        return false;
    }
    const std::string working = std::filesystem::current_path(ec).string();
    const DataSearch search =
        findProductionData(dataPlaces(chosenFolder, working, installedDataFolderOfThisProgram()));
    std::string folder = chosenFolder.empty() ? "." : chosenFolder;
    if (!search.found)
        std::fprintf(stderr, "gltolv: %s; only files on disk can be read (--data DIR names the production's folder)\n",
                     dataSearchFailure(search).c_str());
    else if (search.folder != working)
        folder = search.folder;
    setMusicFile(dataFile(folder, ProductionMusicName));
    const std::string packagePath = dataFile(folder, ProductionPackageName);
    DataPackage* package = OpenPackage(packagePath.c_str());
    const PackageStatus status = packageStatus();
    if (package && (status == PackageStatus::Ok || status == PackageStatus::NoIndex)) return true;
    const std::string where = folder == "." ? working : folder;
    if (!search.found) return true;
    if (!package && status == PackageStatus::NotFound)
        std::fprintf(stderr, "gltolv: %s is not in %s; only files on disk can be read\n", ProductionPackageName,
                     where.c_str());
    else if (!package)
        std::fprintf(stderr, "gltolv: %s in %s: %s; only files on disk can be read\n",
                     ProductionPackageName, where.c_str(), packageStatusText(status));
    else
        std::fprintf(stderr, "gltolv: %s in %s is damaged or not a data package (status %d: %s); %s\n",
                     ProductionPackageName, where.c_str(), statusNumber(status), packageStatusText(status),
                     package->entries.empty() ? "only files on disk can be read"
                                              : "only the members before the damage can be read");
    return true;
}
constexpr int32_t DebugWindowWidth = 320, DebugWindowHeight = 240;

// Lets the toolkit map the window and deliver its first reshape before we draw
// outside the main loop.
// Long work looks for Escape and the close button itself: ending there is what the
// toolkit's callbacks would do once it got back to them.
void quitIfAsked() {
    if (quitRequestPending()) exitProgram(0);
}

void settleWindow() {
    for (int i = 0; i < 50; ++i) {
        glutMainLoopEvent();
        if (glutGet(GLUT_WINDOW_WIDTH) > 0 && i >= 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reshapeCallback(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
}

int renderSnapshot(const PlayerOptions& o) {
    while (Loading) frameFunction();
    if (o.snapshotFrame > MainScript.endFrame) {
        std::fprintf(stderr, "gltolv: frame %d is past the production's end frame %d\n", o.snapshotFrame,
                     MainScript.endFrame);
        return 2;
    }
    int32_t p = frameToMs(o.snapshotFrame);
    soundSetClockMs(p);
    CurrentFrame = o.snapshotFrame;
    PreviousFrame = o.snapshotFrame > 0 ? o.snapshotFrame - 1 : 0;
    CapturedFrame frame;
    requestCapture(&frame);
    // The counters describe this one picture, whatever loading drew before it.
    objectsDrawn = polygonsDrawn = particleSystemsDrawn = 0;
    drawFrame(p);
    if (!o.statsPath.empty() && !writeSnapshotStats(o.statsPath, o.snapshotFrame)) return 1;
    std::vector<uint8_t> rgb;
    capturedToRgb(frame, rgb);
    if (!writePng(o.snapshotPath, frame.width, frame.height, 3, rgb.data())) {
        std::fprintf(stderr, "gltolv: cannot write %s\n", o.snapshotPath.c_str());
        return 1;
    }
    return 0;
}
}  // namespace

void setGraphicsDefaults() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_NORMALIZE);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    glDisable(GL_STENCIL_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

int runPlayer(int argc, char** argv) {
    // As given: the toolkit may take words out of argv later.
    const std::vector<std::string> arguments(argv, argv + argc);
    PlayerOptions o;
    std::string error;
    if (!parsePlayerOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "gltolv: %s\n%s", error.c_str(), playerUsage().c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(playerUsage().c_str(), stdout);
        return 0;
    }
    if (o.manual) {
        std::fputs(renderManPage(playerManPage()).c_str(), stdout);
        return 0;
    }
    // Exactly one start time counts; none or several leave the script's start.
    StartTimeGiven = o.positional.size() == 1;
    if (StartTimeGiven) StartTimeText = o.positional[0];
    // A benchmark's --from is its start time.
    if (o.benchmark && o.fromGiven) {
        StartTimeGiven = true;
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", o.fromSeconds);
        StartTimeText = text;
    }

    initLoadBuffer();
    for (const auto& e : o.withoutExtensions) disableExtension(e);
    OverlayOn = false;

    // Only a display the user brought can show the launcher or the question; a
    // private server started below serves rendering alone.
    const char* displayName = std::getenv("DISPLAY");
    bool userDisplay = displayName && *displayName;
    // Our queries before the window open and close connections of their own.
    std::optional<DisplayConnectionHold> serverHold;
    if (userDisplay) serverHold.emplace();

    // The live link comes first; an active link offers the development mode. A
    // snapshot renders one frame and never takes part in it, nor does a benchmark.
    DebugMode = false;
    if (!o.offline() && !o.benchmark && liveLinkStart()) {
        if (o.debugAnswer) {
            DebugMode = *o.debugAnswer;
        } else if (userDisplay) {
            setDialogsEnabled(true);
            DebugMode = askYesNo("KEM_DEBUG_MODE=TRUE", "KEM", false);
        } else {
            std::fprintf(stderr, "gltolv: the live link is up, but without a display nobody can answer the "
                                 "development-mode question: playing normally (--debug yes enters it)\n");
        }
    }

    // Module defaults, then the command line's choices (they stand in for the launcher).
    LauncherSettings = LauncherSettingsRecord{};
    LauncherSettings.textureCompression = o.compression;
    LauncherSettings.trilinear = o.trilinear;
    LauncherSettings.textureDepth = o.textureDepth;
    LauncherSettings.soundOutput = o.offline() ? SoundOutputChoice::NoSound : o.sound;
    bool launcher = false;
    if (DebugMode) {
        LauncherSettings.width = DebugWindowWidth;
        LauncherSettings.height = DebugWindowHeight;
        LauncherSettings.bits = 32;
        LauncherSettings.fullScreen = false;
        LauncherSettings.textureCompression = true;
    } else {
        launcher = userDisplay && !o.settingsGiven && !o.offline();
        LauncherSettings.width = o.width;
        LauncherSettings.height = o.height;
        LauncherSettings.bits = o.bits;
        LauncherSettings.fullScreen = o.fullScreen && !o.offline();
    }

    // Sizes no window can have are refused before any server or driver sees them;
    // on the user's own display a window must also fit the screen.
    if (!LauncherSettings.fullScreen) {
        WindowLimits limits;
        if (userDisplay) {
            const DisplayMode screen = currentDisplayMode();
            limits.screenWidth = screen.width;
            limits.screenHeight = screen.height;
        }
        const std::string problem = windowSizeProblem(LauncherSettings.width, LauncherSettings.height, limits);
        if (!problem.empty()) {
            std::fprintf(stderr, "gltolv: %s\n", problem.c_str());
            return 2;
        }
    }
    // The materials' pixels need no display: they are made while it comes up.
    if (!openDataPackage(o.dataFolder)) return 2;
    prepareMaterialsInBackground();
    if (!ensureDisplay(LauncherSettings.width, LauncherSettings.height)) {
        takePreparedMaterials();
        std::fprintf(stderr, "gltolv: no display available\n");
        return 1;
    }
    // Nobody can answer a dialog on a private server.
    setDialogsEnabled(!usingPrivateDisplay());
    if (launcher) {
        runLauncher(&argc, argv, GLUT_STENCIL);
    } else {
        initToolkit(&argc, argv);
        createDisplay(LauncherSettings.width, LauncherSettings.height, LauncherSettings.bits,
                      LauncherSettings.fullScreen, GLUT_STENCIL);
    }
    serverHold.reset();

    startupReached(StartupStep::DisplayReady);
    if (o.offline()) soundSetFrameClock(true);
    // The sound device and the music's scan take a while; loading goes on beside them.
    startSoundInBackground(DebugMode);
    setFixedState();
    setGraphicsDefaults();

    glutKeyboardFunc(keyboardCallback);
    if (o.offline()) {
        // Snapshots and exports drive the frame function themselves; the toolkit
        // only maps the window.
        glutDisplayFunc([] {});
        settleWindow();
        if (o.snapshot) exitProgram(renderSnapshot(o));
        if (o.dumpScenes) exitProgram(dumpScenesAfterLoading(o.dumpScenesPath));
        ExportRequest request;
        request.output = o.exportPath;
        request.pngFrames = o.exportFrames;
        request.fromGiven = o.fromGiven;
        request.toGiven = o.toGiven;
        request.fromSeconds = o.fromSeconds;
        request.toSeconds = o.toSeconds;
        request.videoOnly = o.videoOnly;
        request.lossless = o.lossless;
        request.replayDrawGiven = o.replayDrawGiven;
        if (o.replayDrawGiven) parseFrameRanges(o.replayDraw, request.replayDraw);
        request.arguments = arguments;
        if (o.exportPlan) exitProgram(runExportPlan(o, request));
        exitProgram(runExport(request));
    }
    if (o.benchmark) {
        BenchmarkSettings settings;
        settings.jsonPath = o.benchmarkPath;
        settings.fill = o.fill;
        settings.fromGiven = o.fromGiven;
        settings.fromSeconds = o.fromSeconds;
        settings.toGiven = o.toGiven;
        settings.toSeconds = o.toSeconds;
        if (!startBenchmark(settings, error)) {
            std::fprintf(stderr, "gltolv: %s\n", error.c_str());
            exitProgram(2);
        }
    }
    // Snapshots and exports above are not ended by a key: their output would be cut short.
    setQuitPoller(quitIfAsked);
    glutDisplayFunc(frameFunction);
    setFrameDriver(frameFunction);
    glutMainLoop();
    exitProgram(0);
}
