// The lines that the libraries under SDL print by themselves while SDL looks for a display and
// a sound output: libwayland-client's "XDG_RUNTIME_DIR is invalid or not set in the
// environment" when there is no Wayland session, ALSA's "cannot find card '0'" and seven more
// lines when there is no sound card. They come on most runs without a desktop session, where
// SDL goes on with another driver or the program runs on without that output and says so in
// its own words (the window's and the audio library's messages). Through the libraries' own
// error hooks (never a redirected stderr) those lines are dropped while SDL starts; once it has
// started, the libraries' lines reach stderr as they would print them.
#pragma once

// From now until endLibraryMessageHold(), the libraries' lines are dropped (the hooks are
// installed the first time; a library that is not on the system is left alone).
void holdLibraryMessages();

// The libraries' lines reach stderr again. Safe to call without a hold.
void endLibraryMessageHold();
