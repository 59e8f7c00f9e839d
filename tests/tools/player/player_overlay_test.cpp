// The overlay's notices wrapped to the window's width: every line fits, words stay whole where
// they can, a file name longer than a line is cut, and nothing is lost; a click on the bar
// near a mark lands on it.
#include "player_overlay.h"

#include <gtest/gtest.h>
#include <stb/stb_easy_font.h>

#include <string>
#include <vector>

namespace {

int fontWidth(const std::string& text) {
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    return stb_easy_font_width(line.data());
}

}  // namespace

TEST(PlayerOverlay, NoticesWrapToTheWindowsWidthLosingNothing) {
    const std::string longName(150, 'x');
    struct Case {
        const char* what;
        std::string text;
        int width;
        size_t lines;  // 0: more than one
    };
    const Case cases[] = {
        {"a short notice", "reloaded tvshop.jpg", 800, 1},
        {"a reason longer than the window",
         "tvshop.jpg: JPEG file damaged; decoded as far as it goes: Premature end of JPEG file", 400, 0},
        {"a file name longer than a line", longName + ".jpg: a device, not a file; the previous one stays", 800, 0},
        {"a window narrower than a word", "reloaded tvshop.jpg", 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = wrapToWidth(c.text, c.width);
        if (c.lines)
            EXPECT_EQ(lines.size(), c.lines);
        else
            EXPECT_GT(lines.size(), 1u);
        // Each line within the window (at the text's scale of 2, margins of 4 font pixels), and
        // the lines put back together give the text, the spaces at the breaks aside.
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(fontWidth(line), c.width / 2 - 8) << line;
            EXPECT_FALSE(line.empty());
            EXPECT_NE(line.front(), ' ') << line;
            joined += line;
        }
        std::string unspaced;
        for (char ch : c.text)
            if (ch != ' ') unspaced += ch;
        std::string joinedUnspaced;
        for (char ch : joined)
            if (ch != ' ') joinedUnspaced += ch;
        EXPECT_EQ(joinedUnspaced, unspaced);
    }
    // Words stay whole when they fit: the reason breaks only between words.
    for (const std::string& line : wrapToWidth(cases[1].text, 400))
        EXPECT_NE(cases[1].text.find(line), std::string::npos) << line;
}

// A click on the bar lands on the scene change or a beat marked within 4 pixels of it, the
// nearest when two are; anywhere else on the column's own time.
TEST(PlayerOverlay, AClickNearAMarkLandsOnIt) {
    const std::vector<float> beats = {34.0f, 35.0f};
    const int width = 900;  // 899 columns for 90 s: 9.99 columns a second
    const float column = (width - 1) / 90.0f;
    struct Case {
        int x;
        float lands;
    };
    const Case cases[] = {
        {static_cast<int>(30.0f * column + 0.5f) + 3, 30.0f},  // the scene change, 3 px to its right
        {static_cast<int>(34.0f * column + 0.5f) - 4, 34.0f},
        {static_cast<int>(34.0f * column + 0.5f) + 6, 35.0f},  // nearer the next beat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("x = " + std::to_string(c.x));
        EXPECT_NEAR(timeAtClick(c.x, width, beats), c.lands, 1e-3f);
    }
    // No mark near: the column's time.
    EXPECT_FLOAT_EQ(timeAtClick(499, width, beats), timeAtColumn(499, width));
    EXPECT_FLOAT_EQ(timeAtClick(0, width, {}), 0.0f);
}
