// Stand-in until the audio layer lands: no output, no messages.
#include "music_player.h"

void initMusic(HWND) {}
void loadMusic(const char*) {}
void playMusic(double) {}

uint64_t musicBytePosition(double startSeconds) {
    return static_cast<uint32_t>(static_cast<int64_t>(startSeconds * 176400.0));
}
