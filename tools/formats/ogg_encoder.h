// Encodes 16-bit PCM as an Ogg Vorbis file: used by the music tool and by tests that need a
// short Ogg file of their own. The same samples always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// The stream serial number of every file made here, unless another is asked for.
constexpr uint32_t kOggSerial = 0x44454d4f;

// interleaved holds frames × channels samples. quality is Vorbis VBR quality, -0.1 to 1.0.
// Files joined one after the other make a chained file, whose links need serial numbers of
// their own. False, with a line on standard error, when the file cannot be written or encoding
// fails.
bool encodeOggVorbis(const char* path, const int16_t* interleaved, size_t frames, int channels,
                     int rate, float quality = 0.5f, uint32_t serial = kOggSerial);
