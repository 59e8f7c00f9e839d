// The overlay: stb_easy_font's quads for the text, plain quads for the bar, in window pixels.
#include "player_overlay.h"

#include "frame_replay.h"
#include "timeline.h"

#include <GL/gl.h>
#include <stb/stb_easy_font.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBarHeight = 14;
constexpr float kTextScale = 2.0f;  // the font's 7-pixel letters are small on a large window
constexpr int kLineHeight = 12;     // in font pixels

void fillRect(float x0, float y0, float x1, float y1, float r, float g, float b, float a) {
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

// One line of text at (x, y) in font pixels, white on a dark shadow.
void drawText(const std::string& text, float x, float y) {
    static std::vector<char> quads(64 * 1024);
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    for (int shadow = 1; shadow >= 0; --shadow) {
        unsigned char colour[4] = {255, 255, 255, 255};
        if (shadow) colour[0] = colour[1] = colour[2] = 0;
        const int count = stb_easy_font_print(x + shadow, y + shadow, line.data(), colour, quads.data(),
                                              static_cast<int>(quads.size()));
        glVertexPointer(2, GL_FLOAT, 16, quads.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 16, quads.data() + 12);
        glDrawArrays(GL_QUADS, 0, count * 4);
    }
}

constexpr float kMargin = 4.0f;  // font pixels at the left, right and top

// The width of `text` in font pixels.
float textWidth(const std::string& text) {
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    return static_cast<float>(stb_easy_font_width(line.data()));
}

}  // namespace

namespace {

// The column of scene time t on a bar `width` pixels wide: timeAtColumn's inverse.
float columnOf(float t, int width) { return t / timelineSeconds * static_cast<float>(std::max(width - 1, 1)); }

}  // namespace

float timeAtClick(int x, int width, const std::vector<float>& beats) {
    constexpr float kReach = 4.0f;  // pixels either side of a mark that still land on it
    float best = kReach, at = timeAtColumn(x, width);
    std::vector<float> marks(beats);
    marks.push_back(introSeconds);
    for (float mark : marks) {
        const float distance = std::fabs(columnOf(mark, width) - static_cast<float>(x));
        if (distance <= best) best = distance, at = mark;
    }
    return at;
}

std::vector<std::string> wrapToWidth(const std::string& text, int width) {
    const float room = static_cast<float>(width) / kTextScale - 2 * kMargin;
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        // The next word with the spaces before it.
        size_t end = text.find_first_not_of(' ', at);
        end = end == std::string::npos ? text.size() : text.find(' ', end);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        if (!line.empty() && textWidth(line + word) > room) {
            lines.push_back(line);
            line.clear();
            word.erase(0, word.find_first_not_of(' '));
        }
        line += word;
        // A word wider than a whole line is cut where the line is full.
        while (textWidth(line) > room && line.size() > 1) {
            size_t fits = 1;
            while (fits + 1 < line.size() && textWidth(line.substr(0, fits + 1)) <= room) ++fits;
            lines.push_back(line.substr(0, fits));
            line.erase(0, fits);
        }
        at = end;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

std::string clockText(float t) {
    const long millis = static_cast<long>(std::floor(static_cast<double>(std::max(t, 0.0f)) * 1000.0 + 1e-6));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%03ld", millis / 60000, millis / 1000 % 60, millis % 1000);
    return text;
}

int timeBarTop(int height) { return height - kBarHeight; }

float timeAtColumn(int x, int width) {
    if (width <= 1) return 0.0f;
    const float share = std::clamp(static_cast<float>(x) / static_cast<float>(width - 1), 0.0f, 1.0f);
    return share * timelineSeconds;
}

void drawOverlay(const OverlayFacts& facts, int width, int height) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The time bar: the whole timeline dim, the loop brighter, the part played bright.
    const float top = static_cast<float>(timeBarTop(height));
    const float scale = static_cast<float>(width) / timelineSeconds;
    fillRect(0, top, static_cast<float>(width), static_cast<float>(height), 0.2f, 0.2f, 0.2f, 0.7f);
    if (facts.loop.end > facts.loop.start)
        fillRect(facts.loop.start * scale, top, facts.loop.end * scale, static_cast<float>(height), 0.2f, 0.4f,
                 0.8f, facts.loop.on ? 0.8f : 0.35f);
    fillRect(0, top + 4, facts.time * scale, static_cast<float>(height) - 4, 0.9f, 0.9f, 0.9f, 0.9f);
    // Its marks: a tick each second (longer each ten), the beats in orange from below, the
    // scene change across it all.
    const float bottom = static_cast<float>(height);
    for (int second = 1; second < static_cast<int>(timelineSeconds); ++second) {
        const float x = std::floor(columnOf(static_cast<float>(second), width));
        fillRect(x, top, x + 1, top + (second % 10 == 0 ? 6 : 3), 0.7f, 0.7f, 0.7f, 0.9f);
    }
    if (facts.beats)
        for (float beat : *facts.beats) {
            const float x = std::floor(columnOf(beat, width));
            fillRect(x - 1, bottom - 6, x + 2, bottom, 1.0f, 0.55f, 0.1f, 0.95f);
        }
    const float change = std::floor(columnOf(introSeconds, width));
    fillRect(change - 1, top, change + 1, bottom, 1.0f, 0.9f, 0.3f, 0.95f);

    // The text.
    char line[160];
    std::vector<std::string> lines;
    std::snprintf(line, sizeof line, "%s  frame %ld  %s  %.0f fps", clockText(facts.time).c_str(),
                  framesBefore(facts.time), facts.scene, facts.framesPerSecond);
    lines.push_back(line);
    if (facts.loop.end > facts.loop.start) {
        std::snprintf(line, sizeof line, "%s  loop %s - %s %s", facts.playing ? "playing" : "paused",
                      clockText(facts.loop.start).c_str(), clockText(facts.loop.end).c_str(),
                      facts.loop.on ? "on" : "off");
    } else {
        std::snprintf(line, sizeof line, "%s  no loop (I, O set it)", facts.playing ? "playing" : "paused");
    }
    lines.push_back(line);
    for (const std::string& notice : facts.notices)
        if (!notice.empty())
            for (std::string& part : wrapToWidth(notice, width)) lines.push_back(std::move(part));
    glScalef(kTextScale, kTextScale, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (size_t i = 0; i < lines.size(); ++i) drawText(lines[i], kMargin, kMargin + kLineHeight * static_cast<float>(i));

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}
