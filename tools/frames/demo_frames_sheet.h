// The frame tool's contact sheet: frames shrunk by a box filter, labelled with their times in
// the generators' own font and tiled on a grey ground.
#pragma once

#include "picture.h"
#include "shrink.h"

#include <string>
#include <vector>

// The RGB frames shrunk to tileWidth × tileHeight, labelled in white on a black box at their
// top left and tiled row by row, `columns` to a row, with a 4-pixel grey gutter. Labels use
// drawText's font at twice its size: digits, '.', '-', '+', 'e', 's', space and some capitals.
Picture contactSheet(const std::vector<Picture>& frames, const std::vector<std::string>& labels,
                     int tileWidth, int tileHeight, int columns);
