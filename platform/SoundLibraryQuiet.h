#pragma once
// The sound library under SDL (ALSA) prints its own errors to the terminal
// while it looks for a device, eight lines on a machine without one. The
// programs keep the terminal quiet and say once, in "error.log", that no
// sound device was found.

// Routes the sound library's own error output away; harmless where it is
// not installed. Call before SDL's audio starts.
void QuietSoundLibrary();

// One line in "error.log" the first time in the process: no sound device,
// with SDL's reason. Returns whether it wrote the line.
bool NoteNoSoundDevice(const char* reason);
