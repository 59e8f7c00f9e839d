// The overlay's notices wrapped to the window's width: every line fits, words stay whole where
// they can, a file name longer than a line is cut, and nothing is lost.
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
