// Music playback for the player: one MP3 stream decoded with mpg123, played through
// SDL2, with its position in milliseconds (the program's only clock) and the
// spectrum of what is audible now. The module never draws and never reads the
// timeline; a frame clock lets callers set the position per frame instead.
#pragma once
#include <cstdint>
#include <string>

// Output choices of the launcher's sound list: the library's own choice, silence
// in real time, the desktop sound server, the hardware device.
enum class SoundOutputChoice : int32_t { Default, NoSound, DesktopServer, HardwareDevice };

constexpr int SpectrumBandCount = 512;

// Selects the output used by soundInit. Returns false for a value outside the choices.
bool soundSetOutput(SoundOutputChoice choice);

// Starts the sound output at mixRate Hz. False when an explicitly chosen output
// cannot start; the Default output falls back to silent real-time playback with a
// message on standard error. channels is accepted for the record and unused.
bool soundInit(int32_t mixRate, int32_t channels);

// Stops playback, closes the stream and the output.
void soundClose();

// Opens an MP3 file from disk. A thread decodes it from the start into a buffer
// sized from the file's length; the clock and the output never pass what it has
// decoded, and seeking, the spectrum and soundStreamCopy wait for the part they
// need, so every position reads the same samples as after a whole decode.
bool soundStreamOpen(const std::string& path, bool loop);
void soundStreamClose();
bool soundStreamIsOpen();

// Stream length in milliseconds (0 when no stream).
int32_t soundStreamLengthMs();

// Starts playback from the current position; returns the channel number (0) or -1.
int32_t soundStreamPlay();

// Position the listener hears now, in milliseconds. Advances smoothly between the
// device's buffer callbacks and in real time when there is no device.
int32_t soundStreamGetTime();

// Moves the play position (milliseconds, clamped to the stream).
bool soundStreamSetTime(int32_t ms);

// True while the channel plays (a non-looping stream stops at its end).
bool soundIsPlaying(int32_t channel);

// Pan of the channel: -1 full stereo, 0 left .. 255 right (kept, not applied).
void soundSetPan(int32_t channel, int32_t pan);

// Turns the spectrum analysis on or off (off: soundSpectrum gives zeros).
void soundSpectrumSetActive(bool on);

// Recomputes and returns the 512-band magnitude spectrum of the latest 1024 mono
// samples before the current position. A full-scale sine peaks near 1.0 in its band.
// The array stays valid until soundClose; it changes only on this call.
const float* soundSpectrum();

// Frame clock: when on, the position is whatever soundSetClockMs last set (playing,
// no real time, no output), and the spectrum comes from the decoded music there.
void soundSetFrameClock(bool on);
bool soundFrameClock();
void soundSetClockMs(int32_t ms);

// Sample rate of the open stream (0 when none); decoded samples for export.
int32_t soundStreamRate();
// Interleaved stereo 16-bit samples [firstFrame, firstFrame + count) of the stream;
// frames outside the stream are silence.
void soundStreamCopy(int64_t firstFrame, int64_t count, int16_t* out);
