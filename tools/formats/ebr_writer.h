// Writes ".ebr" mesh files, the other half of the Mesh reader: little-endian int32 counts,
// float32 positions and texture coordinates, uint32 triangle corners, packed with no gaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EbrVertex {
    float x, y, z;  // position
    float u, v;     // texture coordinate
};

struct EbrPart {
    std::string name;
    std::vector<EbrVertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle, counter-clockwise seen from the front
};

// The size of the file these parts make, in bytes.
uint64_t ebrFileBytes(const std::vector<EbrPart>& parts);
// The file's bytes for these parts, in order.
std::vector<uint8_t> encodeEbr(const std::vector<EbrPart>& parts);
// Writes encodeEbr(parts) to path; false when the file cannot be written completely.
bool writeEbr(const char* path, const std::vector<EbrPart>& parts);
