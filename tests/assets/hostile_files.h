// Data files that a demo maker might drop into the folder and that once cost gigabytes, a
// minute or a hang, made in code: the tests check what each must meet, the asset benchmark
// measures the demo's memory and start-up time with each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small JPEG whose frame header claims width × height (baseline or progressive).
std::vector<uint8_t> jpegClaimingSize(int width, int height, bool progressive);
// A progressive JPEG of a 16 × 16 picture with `scans` scans: its last scan repeated.
std::vector<uint8_t> jpegWithScans(int scans);
// An RGB PNG of width × height in one colour, written a row at a time.
std::vector<uint8_t> plainPng(int width, int height);
// An ".ebr" of `parts` parts without name, vertex or triangle: 4 + 12 × parts bytes.
std::vector<uint8_t> ebrOfEmptyParts(int parts);

// One hostile file in place of one of the demo's data files.
struct HostileFile {
    enum Kind { Bytes, Fifo, Folder };
    const char* what;
    const char* replaces;   // the demo's file name it takes the place of
    Kind kind;
    std::vector<uint8_t> (*make)();  // the bytes, for Kind Bytes
    bool undecodable;       // the demo ends with status 1 (libjpeg's standard error handling)
    const char* message;    // what stderr must show
};

// The cases: headers claiming 26000 × 27000 (and its progressive twin) and 16384 × 16384, a
// real 9000 × 9000 PNG, a JPEG of 20000 scans, 1 000 000 empty mesh parts, and a FIFO and a
// folder in place of a mesh, a JPEG, a PNG and the music.
const std::vector<HostileFile>& hostileFiles();

// Puts the case's file at path (writing bytes, making a FIFO or a folder); false on failure.
bool placeHostileFile(const HostileFile& file, const std::string& path);
