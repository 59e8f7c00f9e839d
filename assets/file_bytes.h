// Files read whole into memory, for the readers that decode from bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Appends everything from the stream's position to its end to bytes. False when a read
// fails; what was read until then is kept.
bool readToEnd(FILE* file, std::vector<uint8_t>& bytes);
