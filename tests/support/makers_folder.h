// A maker's data folder for the release tests: a copy of the build's generated data with some
// of the demo's files replaced by the maker's own, here plain red pictures or broken files.
#pragma once

#include "scratch_dir.h"

#include <cstdint>
#include <string>
#include <vector>

class MakersFolder {
public:
    // A copy of buildDir()/data in a scratch folder; empty (and a test failure) when it cannot
    // be made.
    MakersFolder();
    const std::string& dir() const { return scratch_.dir(); }
    std::string path(const std::string& name) const { return scratch_.path(name); }
    // Replaces the picture `name` with a plain red one of 256 x 256 (JPEG or PNG after its
    // name), so that wherever the demo draws it shows as red.
    void paintRed(const std::string& name);
    // Replaces the file `name` with `bytes`.
    void replace(const std::string& name, const std::string& bytes);

private:
    ScratchDir scratch_;
};

// Share of pixels that are pure red (as a red picture shows; the demo's own pictures have
// next to none: the planet's bands are orange) in an RGB screenshot.
double redShare(const std::vector<uint8_t>& rgb);
// "tvshop.jpg" is the small box up and to the right through the whole main scene: painted red,
// it is 2 to 4 % of the picture at 800 x 600 (measured at 31 to 80 s; the build's own data
// gives 0.05 %). A release that shows the maker's picture passes kRedBoxShare at kRedBoxSeconds.
constexpr double kRedBoxSeconds = 40.0;
constexpr double kRedBoxShare = 0.01;
