// Loading stages and the progress screen.
#include "app/loading.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/gl_setup.h"
#include "app/screen_text.h"
#include "app/shell.h"
#include "app/startup_times.h"
#include "core/clock.h"
#include "platform/messages.h"
#include "platform/sound.h"
#include "render/stats.h"
#include "resources/files.h"
#include "scenes/sections.h"
#include "textures/material.h"
#include "textures/material_pixels.h"
#include "textures/sprite_defs.h"
#include "timeline/script.h"

namespace {
// Busy-waits for the music to report a state. A stream that can never get there
// (a start time past the end of the music) must not hang the program: after a few
// seconds the clock loop takes over and ends the production.
template <typename Pred>
void waitBriefly(Pred ready) {
    // The deadline is fixed at five seconds after the call. The loop spins without sleeping and
    // tests ready() first, so a state already reached returns at once.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ready() && std::chrono::steady_clock::now() < until) {
    }
}

void stopMusic() { soundClose(); }

// Square i's x offset, (i - LoadStage/2) x 0.15, centres the row on the current stage: at
// LoadStage 2, squares 0, 1 and 2 sit at -0.15, 0 and 0.15. The identity load keeps squares from
// stacking their translations, and each corner carries its own colour.
void drawSquare(int32_t i) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef((i - LoadStage * 0.5f) * 0.15f, -0.25f, -4.0f);
    glScalef(1.0f, 2.25f, 1.0f);
    glBegin(GL_QUADS);
    glColor4f(1, 1, 1, 1);
    glVertex3f(-0.06f, 0.06f, 0);
    glColor4f(0.5f, 0, 0, 1);
    glVertex3f(-0.06f, -0.06f, 0);
    glColor4f(0.25f, 0, 0.75f, 1);
    glVertex3f(0.06f, -0.06f, 0);
    glColor4f(0.75f, 0.25f, 0.25f, 1);
    glVertex3f(0.06f, 0.06f, 0);
    glEnd();
}
}  // namespace

// Stage 0 loads nothing and only draws the first screen. Because drawProgressScreen advances
// LoadStage, each later call runs the next stage, 1 to 5. Stage 1 joins the material thread
// through takePreparedMaterials.
void loadingStep() {
    switch (LoadStage) {
        case 1:
            loadMaterials(DefinitionFileName, windowWidth(), windowHeight(), takePreparedMaterials());
            break;
        case 2:
            parseSceneSections(DefinitionFileName, windowWidth(), windowHeight());
            ScenesLoaded = int32_t(SceneList.size());
            break;
        case 3: loadSprites(DefinitionFileName); break;
        case 4: loadTimeline(MainScript, TimelineFileName); break;
        case 5: finishLoading(); break;
        default: break;
    }
    drawProgressScreen();
}

// The current clear colour is saved and restored at the end so the scenes keep theirs. Texturing
// is switched off for the untextured text and squares, then back on.
void drawProgressScreen() {
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0, 0, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glLineWidth(2.0f);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawScreenText("Loading Quoril", 0.12f, 0.7f, 0.0004f, 0.0004f, 0.5f, 0.5f, 0.75f, true);
    DrawScreenText("..tolv vs. bek", 0.12f, 0.6f, 0.000345f, 0.000345f, 0.5f, 0.5f, 0.75f, true);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    for (int32_t i = 0; i <= LoadStage; ++i) drawSquare(i);
    // Advancing after the squares means the screen drawn after stage n shows n + 1 squares.
    LoadStage += 1;
    glEnable(GL_TEXTURE_2D);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

// A negative time or one at or past endFrame falls back to frame 0, not to the script's own start
// frame.
int32_t startFrameFromArgument(const char* text, int32_t, int32_t endFrame) {
    float seconds = parseFloatValue(text);
    int32_t frame = nearest(static_cast<double>(seconds) * FrameRate);
    if (frame >= endFrame || frame < 0) frame = 0;
    return frame;
}

namespace {
std::string MusicFileName = "quoril.mp3";

enum class SoundStart { NotStarted, Running, NoOutput, NoMusic, Ready };
SoundStart SoundState = SoundStart::NotStarted;
double SoundReadyMs = 0;  // when the thread had the music open, since the process started
std::thread SoundStarter;

bool MaterialMakerStarted = false;
std::thread MaterialMaker;
std::vector<MaterialPixels> PreparedPixels;

// The joinable test makes repeated joins harmless: this runs from waitForSound and from both exit
// registrations.
void joinSoundStarter() {
    if (SoundStarter.joinable()) SoundStarter.join();
}

void joinMaterialMaker() {
    if (MaterialMaker.joinable()) MaterialMaker.join();
}

// Our exits (a fatal error in a loading stage) and the toolkit's own (it calls exit
// when the display fails) both wait for a start-up thread: one still running at
// exit would abort the program.
void joinAtEveryExit(void (*join)()) {
    registerExitProcedure(join);
    std::atexit(join);
}
}  // namespace

void setMusicFile(const std::string& path) { MusicFileName = path; }

// The flag makes a second call do nothing, so there is at most one thread and one pair of exit
// registrations.
void prepareMaterialsInBackground() {
    if (MaterialMakerStarted) return;
    MaterialMakerStarted = true;
    joinAtEveryExit(joinMaterialMaker);
    MaterialMaker = std::thread([] { PreparedPixels = prepareMaterialPixels(DefinitionFileName); });
}

std::vector<MaterialPixels> takePreparedMaterials() {
    joinMaterialMaker();
    // Joining first ensures the vector is complete. Moving it out leaves it empty, so a second
    // call gets nothing.
    return std::move(PreparedPixels);
}

void startSoundInBackground(bool loopMusic) {
    if (SoundState != SoundStart::NotStarted) return;
    // The output choice is applied on the calling thread before the thread starts; Default leaves
    // the sound library's own choice.
    if (LauncherSettings.soundOutput != SoundOutputChoice::Default) soundSetOutput(LauncherSettings.soundOutput);
    SoundState = SoundStart::Running;
    joinAtEveryExit(joinSoundStarter);
    SoundStarter = std::thread([loopMusic] {
        if (!soundInit(44100, 4))
            SoundState = SoundStart::NoOutput;
        else
            SoundState = soundStreamOpen(MusicFileName, loopMusic) ? SoundStart::Ready : SoundStart::NoMusic;
        // The time is recorded on failure too, but waitForSound uses it only when the state is
        // Ready.
        SoundReadyMs = startupElapsedMs();
    });
}

void waitForSound() {
    joinSoundStarter();
    if (SoundState == SoundStart::NoOutput) fatalError("Couldn't init FMOD!", "FMOD Error", MessageIcon::Warning);
    if (SoundState == SoundStart::NoMusic) {
        showMessage("Couldn't load quoril.mp3!", "FMOD Error", MessageIcon::Warning);
        soundClose();
        exitProgram(1);
    }
    // When the thread was never started, the state is still NotStarted and the function returns
    // here without reading the music length.
    if (SoundState != SoundStart::Ready) return;
    MusicLengthMs = soundStreamLengthMs();
    // Zeroed bands keep the first frames from showing values left over from before.
    std::fill(std::begin(SpectrumBands), std::end(SpectrumBands), 0.0f);
    startupReachedAt(StartupStep::MusicOpen, SoundReadyMs);
}

namespace {
void musicFailed() {
    showMessage("Couldn't play quoril.mp3!", "FMOD Error", MessageIcon::Warning);
    soundClose();
    exitProgram(1);
}

// Plays the music with the spectrum unit on.
void startMusic() {
    soundSpectrumSetActive(true);
    SpectrumSource = soundSpectrum();
    MusicChannel = soundStreamPlay();
    // A negative channel means play failed; the program ends there, before the pan is set.
    if (MusicChannel < 0) musicFailed();
    soundSetPan(MusicChannel, -1);
}
}  // namespace

void finishLoading() {
    releaseLoadBuffer();
    // The start frame is settled before the music starts, so startMs below reflects the argument.
    if (StartTimeGiven)
        MainScript.startFrame = startFrameFromArgument(StartTimeText.c_str(), MainScript.startFrame, MainScript.endFrame);
    waitForSound();
    startMusic();
    // stopMusic is registered only once the music is actually playing.
    registerExitProcedure(stopMusic);
    CurrentFrame = MainScript.startFrame;
    int32_t startMs = frameToMs(MainScript.startFrame);
    FpsWindowStartMs = startMs;
    FpsText = "thinking!";
    // In frame-clock mode there is no playing stream to wait for, so only the clock is set.
    if (soundFrameClock()) {
        // Rendering without real time: the caller sets the clock for every frame.
        soundSetClockMs(startMs);
    } else {
        // The seek waits until the channel plays. The second wait is until the stream reports a
        // position above 0, so the clock loop starts from moving music. Either wait gives up after
        // five seconds.
        waitBriefly([] { return soundIsPlaying(MusicChannel); });
        soundStreamSetTime(startMs);
        waitBriefly([] { return soundIsPlaying(MusicChannel) && soundStreamGetTime() > 0; });
    }
    // Cleared last, once the clock is in step with the music.
    Loading = false;
}
