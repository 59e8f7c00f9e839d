// The intro and main scenes drawn for real with small made-up meshes and solid-colour
// textures, checked by the colours a viewer would see, and the GL state each scene leaves.
#include "demo_assets.h"
#include "demo_run.h"
#include "frame_replay.h"
#include "gl_test_window.h"
#include "intro_scene.h"
#include "main_scene.h"
#include "packed_pixel_rows.h"
#include "scratch_dir.h"
#include "starfield.h"
#include "test_meshes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

struct Colour {
    uint8_t r, g, b;
};
// One distinct colour per texture, none of them grey, so a pixel names its texture.
constexpr Colour current2Colour{0, 255, 0};
constexpr Colour redColour{255, 0, 0};
constexpr Colour brvnet01Colour{255, 255, 0};
constexpr Colour starColour{255, 0, 255};
constexpr Colour blueColour{0, 0, 255};
constexpr Colour textureColour{0, 255, 255};
constexpr Colour brvbth02Colour{255, 128, 0};
constexpr Colour macgyverColour{128, 0, 255};
constexpr Colour tvshopColour{0, 128, 64};

void paint(Texture& texture, Colour c) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const uint8_t pixels[4 * 3] = {c.r, c.g, c.b, c.r, c.g, c.b, c.r, c.g, c.b, c.r, c.g, c.b};
    {
        const PackedPixelRows packedRows;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.textureName = name;
}

class SceneRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window = new GLTestWindow(); }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(window->ok()); }

    // Loads the asset set from a fresh folder holding only the named mesh files (b2.ebr a long
    // bar along x, every other one a box); the rest are missing and load empty. Every texture
    // is then a solid colour of its own.
    void load(const std::set<std::string>& meshes) {
        ScratchDir folder;
        for (const std::string& name : meshes) {
            const EbrPart part = name == "b2.ebr" ? boxMesh(40, 8, 8) : boxMesh(5, 5, 5);
            ASSERT_TRUE(writeEbr(folder.path(name).c_str(), {part}));
        }
        WorkingDir cd(folder.dir());
        assets = std::make_unique<DemoAssets>();

        paint(assets->current2, current2Colour);
        paint(assets->red, redColour);
        paint(assets->brvnet01, brvnet01Colour);
        paint(assets->star, starColour);
        paint(assets->blue, blueColour);
        paint(assets->texture, textureColour);
        paint(assets->brvbth02, brvbth02Colour);
        paint(assets->macgyver, macgyverColour);
        paint(assets->tvshop, tvshopColour);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Pixels of the frame in colour c (within a small tolerance), as a mask, top row first.
    std::vector<bool> mask(Colour c) const {
        const std::vector<uint8_t> pixels = window->readPixels();
        const int w = window->width(), h = window->height();
        std::vector<bool> m(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
                m[static_cast<size_t>(y) * w + x] =
                    std::abs(p[0] - c.r) < 24 && std::abs(p[1] - c.g) < 24 && std::abs(p[2] - c.b) < 24;
            }
        return m;
    }
    long count(Colour c) const {
        long n = 0;
        for (bool b : mask(c)) n += b;
        return n;
    }

    static GLTestWindow* window;
    std::unique_ptr<DemoAssets> assets;
};
GLTestWindow* SceneRender::window = nullptr;

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box boundsOf(const std::vector<bool>& m, int w) {
    Box b;
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i]) {
            const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    return b;
}

long differing(const std::vector<bool>& a, const std::vector<bool>& b) {
    long n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// The state every scene must find and leave: colour white, texturing, generation and blending
// off, modelview matrix mode, and the window's depth test, culling and normalisation still on.
void expectResting() {
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

TEST_F(SceneRender, IntroMeshIsCentredAndUnrotatedAtZero) {
    load({"b2.ebr"});
    Starfield stars;
    initStarfield(stars);
    renderIntro(0.0f, *assets, stars);
    const std::vector<bool> m = mask(current2Colour);
    const Box b = boundsOf(m, window->width());
    ASSERT_GE(b.right, 0) << "the mesh is not on screen";
    EXPECT_NEAR((b.left + b.right) / 2.0, 399.5, 1.5);
    EXPECT_NEAR((b.top + b.bottom) / 2.0, 299.5, 1.5);
    // The bar is 80 units long and 16 high, its front face 192 units away: 302 by 60 pixels,
    // unturned. The width comes out so only with the 4:3 aspect ratio.
    EXPECT_NEAR(b.right - b.left + 1, 302, 3);
    EXPECT_NEAR(b.bottom - b.top + 1, 60, 3);
}

TEST_F(SceneRender, IntroMeshTurnsOnceEveryTwelveSeconds) {
    load({"b2.ebr"});
    Starfield stars;
    auto drawnAt = [&](float t) {
        initStarfield(stars);  // the same stars in front of the mesh each time
        renderIntro(t, *assets, stars);
        return mask(current2Colour);
    };
    const std::vector<bool> atZero = drawnAt(0.0f);
    const std::vector<bool> atTwelve = drawnAt(12.0f);
    const std::vector<bool> atThree = drawnAt(3.0f);
    long area = 0;
    for (bool b : atZero) area += b;
    ASSERT_GT(area, 10000);
    EXPECT_LT(differing(atZero, atTwelve), area / 100);
    EXPECT_GT(differing(atZero, atThree), area / 4);
}

TEST_F(SceneRender, IntroStarsMoveOneStepPerFrameWhateverT) {
    load({});
    Starfield stars;
    initStarfield(stars);
    renderIntro(5.0f, *assets, stars);
    const std::vector<uint8_t> first = window->readPixels();
    renderIntro(5.0f, *assets, stars);
    const std::vector<uint8_t> second = window->readPixels();
    EXPECT_NE(first, second);
    initStarfield(stars);
    advanceStarfield(stars, 1);
    renderIntro(5.0f, *assets, stars);
    EXPECT_EQ(window->readPixels(), second);
}

TEST_F(SceneRender, OuterRingTextureFollowsTheWholeSecond) {
    load({"zkube.ebr"});
    struct Case {
        float t;
        Colour wears, notWears;
    };
    const Case cases[] = {{30.0f, starColour, blueColour},  {30.5f, starColour, blueColour},
                          {30.99f, starColour, blueColour}, {31.0f, blueColour, starColour},
                          {31.5f, blueColour, starColour},  {31.99f, blueColour, starColour},
                          {32.0f, starColour, blueColour}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        MainSceneState state;
        renderMain(c.t, *assets, state);
        EXPECT_GT(count(c.wears), 500);
        EXPECT_EQ(count(c.notWears), 0);
    }
}

TEST_F(SceneRender, PulseRingShowsPanelCountPanels) {
    load({"smult.ebr"});
    struct Case {
        int panelCount;
        bool even, odd;  // panels in "brvbth02.PNG" (i = 0, 2 …) and in "texture.jpg" (i = 1 …)
    };
    const Case cases[] = {{-1, false, false}, {0, false, false}, {1, true, false}, {2, true, true},
                          {7, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panelCount);
        MainSceneState state;  // beat at 0: the machine is idle for t = 40
        state.panelCount = c.panelCount;
        const MainSceneState before = state;
        renderMain(40.0f, *assets, state);
        EXPECT_EQ(count(brvbth02Colour) > 0, c.even);
        EXPECT_EQ(count(textureColour) > 0, c.odd);
        EXPECT_EQ(state.panelCount, before.panelCount);
        EXPECT_EQ(state.pulseScale, before.pulseScale);
        expectResting();
    }
}

TEST_F(SceneRender, ScenesLeaveTheGLStateAsTheyFoundIt) {
    const std::set<std::string> everything = {"b2.ebr",   "box.ebr",   "hisphere.ebr", "ledd.ebr",
                                              "zkube.ebr", "smult.ebr", "okube.ebr"};
    for (const std::set<std::string>& meshes : {everything, std::set<std::string>{}}) {
        SCOPED_TRACE(meshes.empty() ? "no mesh loaded" : "every mesh loaded");
        load(meshes);
        Starfield stars;
        initStarfield(stars);
        for (float t : {0.0f, 17.3f, 29.99f}) {
            renderIntro(t, *assets, stars);
            expectResting();
        }
        MainSceneState state;
        state.beatTime = 30.0f;
        for (float t = 30.0f; t < 36.0f; t += 0.1f) {
            renderMain(t, *assets, state);
            expectResting();
        }
    }
}

TEST_F(SceneRender, MainSceneShowsEveryPart) {
    const std::set<std::string> everything = {"hisphere.ebr", "ledd.ebr", "zkube.ebr", "smult.ebr",
                                              "okube.ebr"};
    load(everything);
    MainSceneState state;
    state.panelCount = 2;
    // At t = 41.2 the large okube copy is lit (sin(6t + 20) > 0) and the ring wears blue.
    renderMain(41.2f, *assets, state);
    for (Colour c : {redColour, brvnet01Colour, blueColour, tvshopColour})
        EXPECT_GT(count(c), 0) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST_F(SceneRender, ReplayedFrameIsTheFrameOfASixtyFramesASecondRun) {
    load({"b2.ebr", "smult.ebr", "zkube.ebr"});
    struct Case {
        long first, last;  // the run's frame numbers: frame k at scene time k / 60
    };
    // The intro from its start, and the main scene from its start into its second beat.
    for (const Case& c : {Case{0, 200}, Case{1800, 2060}}) {
        SCOPED_TRACE(c.last);
        DemoRun demo(0.0f);
        float t = 0.0f;
        for (long k = c.first; k <= c.last; ++k) {
            t = static_cast<float>(k / 60.0);
            demo.drawFrame(t, *assets);
        }
        const std::vector<uint8_t> run = window->readPixels();
        renderReplayedFrame(t, *assets);
        EXPECT_EQ(window->readPixels(), run);

        // A replay kept from frame to frame, at 24 frames a second as a capture draws them,
        // and then once more back at the start, shows the same frames.
        ReplayedRun replay;
        for (long j = c.first * 24 / 60; j * 60 < c.last * 24; ++j)
            replay.drawFrame(static_cast<float>(j / 24.0), *assets);
        replay.drawFrame(t, *assets);
        EXPECT_EQ(window->readPixels(), run);
        renderReplayedFrame(static_cast<float>(c.first / 60.0), *assets);
        const std::vector<uint8_t> fresh = window->readPixels();
        replay.drawFrame(static_cast<float>(c.first / 60.0), *assets);
        EXPECT_EQ(window->readPixels(), fresh);
    }
}

TEST_F(SceneRender, RunsSideBySideShowTheFramesEachShowsAlone) {
    load({"b2.ebr", "smult.ebr", "zkube.ebr"});
    // Two replayed runs going forward at their own pace: one through the intro's start, the
    // other across the intro's end into the main scene's first beat, both moving stars.
    const std::vector<float> timesOf[2] = {{0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 2.0f},
                                           {29.0f, 29.5f, 29.9f, 30.2f, 30.6f, 31.1f}};
    std::vector<std::vector<uint8_t>> alone[2];
    for (int r = 0; r < 2; ++r) {
        ReplayedRun run;
        for (float t : timesOf[r]) {
            run.drawFrame(t, *assets);
            alone[r].push_back(window->readPixels());
        }
    }
    ReplayedRun runs[2];
    for (size_t i = 0; i < timesOf[0].size(); ++i)
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(timesOf[r][i]);
            runs[r].drawFrame(timesOf[r][i], *assets);
            EXPECT_EQ(window->readPixels(), alone[r][i]);
        }
}

TEST_F(SceneRender, LargeOkubeFadesWithTheSineAndTheColourComesBackWhite) {
    load({"okube.ebr"});
    const double pi = 3.14159265358979323846;
    // sin(6t + 20) is 1 at the first time and -1 at the second, both early in the main scene.
    const float bright = static_cast<float>((pi / 2 + 64 * pi - 20) / 6);
    const float dark = static_cast<float>((3 * pi / 2 + 64 * pi - 20) / 6);
    ASSERT_GT(bright, 30.0f);
    MainSceneState state;
    renderMain(bright, *assets, state);
    EXPECT_GT(count(macgyverColour), 200);
    EXPECT_GT(count(tvshopColour), 0);
    expectResting();
    renderMain(dark, *assets, state);
    EXPECT_EQ(count(macgyverColour), 0);
    EXPECT_GT(count(tvshopColour), 0);  // the small copy keeps its own colours
    expectResting();
}
