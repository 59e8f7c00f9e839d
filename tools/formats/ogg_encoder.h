// Encodes 16-bit PCM as an Ogg Vorbis file: used by the music tool and by tests that need a
// short Ogg file of their own. The same samples always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// interleaved holds frames × channels samples. quality is Vorbis VBR quality, -0.1 to 1.0.
// False, with a line on standard error, when the file cannot be written or encoding fails.
bool encodeOggVorbis(const char* path, const int16_t* interleaved, size_t frames, int channels,
                     int rate, float quality = 0.5f);
