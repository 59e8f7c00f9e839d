// Drawing meshes for real: parts appear where their positions say, in file order.
#include "gl_test_window.h"
#include "mesh.h"
#include "scratch_dir.h"
#include "test_meshes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

class MeshDraw : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.ok()); }
    GLTestWindow w;
    ScratchDir dir;
};

// A quad from x0 to x1 over the whole height, every texture coordinate (s, 0.5).
EbrPart quad(float x0, float x1, float s) { return quadMesh(x0, -1.0f, x1, 1.0f, s, 0.5f); }

}  // namespace

TEST_F(MeshDraw, TwoPartsAppearAndTheFirstIsDrawnFirst) {
    // Part 0 covers the left two thirds in red, part 1 the right two thirds in green; where
    // they overlap at equal depth the part drawn first keeps the pixel.
    std::string path = dir.path("two.ebr");
    ASSERT_TRUE(writeEbr(path.c_str(), {quad(-1.0f, 1.0f / 3, 0.25f), quad(-1.0f / 3, 1.0f, 0.75f)}));
    Mesh mesh(path.c_str());
    ASSERT_EQ(mesh.partCount, 2);

    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LESS);
    mesh.draw();
    glDisable(GL_TEXTURE_2D);

    Rgb left = w.pixel(w.width() / 6, w.height() / 2);
    Rgb middle = w.pixel(w.width() / 2, w.height() / 2);
    Rgb right = w.pixel(w.width() * 5 / 6, w.height() / 2);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.g, 50);
    EXPECT_GT(middle.r, 200) << "the first part must be drawn first";
    EXPECT_LT(middle.g, 50);
    EXPECT_GT(right.g, 200);
    EXPECT_LT(right.r, 50);

    GLboolean arrays[3] = {glIsEnabled(GL_VERTEX_ARRAY), glIsEnabled(GL_NORMAL_ARRAY),
                           glIsEnabled(GL_TEXTURE_COORD_ARRAY)};
    EXPECT_FALSE(arrays[0] || arrays[1] || arrays[2]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &name);
}

TEST_F(MeshDraw, EmptyAndFailedMeshesDrawNothing) {
    std::string path = dir.path("empty.ebr");
    ASSERT_TRUE(writeEbr(path.c_str(), {}));
    Mesh empty(path.c_str());
    testing::internal::CaptureStderr();
    Mesh missing(dir.path("missing.ebr").c_str());
    testing::internal::GetCapturedStderr();

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    empty.draw();
    missing.draw();
    Rgb centre = w.pixel(w.width() / 2, w.height() / 2);
    EXPECT_EQ(centre.r + centre.g + centre.b, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    missing.release();
    missing.draw();
}

// A mesh moved into another hands its parts over: the moved-from one is empty and draws
// nothing, the moved-to one draws what the original drew, and an assignment frees the parts
// it held before (the leak and double-free checks of the sanitized build see to that).
TEST_F(MeshDraw, MovingHandsThePartsToTheNewOwner) {
    const std::string left = dir.path("left.ebr"), right = dir.path("right.ebr");
    ASSERT_TRUE(writeEbr(left.c_str(), {quad(-1.0f, 0.0f, 0.5f)}));
    ASSERT_TRUE(writeEbr(right.c_str(), {quad(0.0f, 1.0f, 0.5f)}));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    // Whether the left and the right half are lit after drawing `mesh` alone.
    const auto drawn = [&](const Mesh& mesh) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mesh.draw();
        return std::make_pair(w.pixel(w.width() / 4, w.height() / 2).r > 200,
                              w.pixel(w.width() * 3 / 4, w.height() / 2).r > 200);
    };

    Mesh original(left.c_str());
    Mesh taken(std::move(original));
    EXPECT_EQ(original.partCount, 0);
    EXPECT_TRUE(original.parts.empty());
    EXPECT_EQ(drawn(original), std::make_pair(false, false));
    EXPECT_EQ(taken.partCount, 1);
    EXPECT_EQ(drawn(taken), std::make_pair(true, false));

    Mesh fresh(right.c_str());
    taken = std::move(fresh);
    EXPECT_EQ(fresh.partCount, 0);
    EXPECT_EQ(drawn(fresh), std::make_pair(false, false));
    EXPECT_EQ(drawn(taken), std::make_pair(false, true));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
