// The asset set: each member from its own file, in the fixed order, missing files reported
// in that order and loading going on.
#include "demo_assets.h"
#include "gl_test_window.h"
#include "test_images.h"
#include "test_meshes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

// Position counts here, not load order: entry i gets i + 1 triangles, and the list of mesh members
// in the first test follows the same order. The box file comes last because two members read it.
const char* const meshFiles[] = {"b2.ebr", "hisphere.ebr", "ledd.ebr", "zkube.ebr", "smult.ebr", "okube.ebr", "box.ebr"};
// Entry i is paired with texture member i in the first test and gives that texture's width, so a
// name moved here must move there too.
const char* const textureFiles[] = {"current2.jpg", "red.png",      "brvnet01.png", "star.png",  "blue.jpg",
                                    "texture.jpg",  "brvbth02.PNG", "macgyver.jpg", "tvshop.jpg"};

// A GL window and a scratch folder that serves as the working directory.
class DemoAssetsTest : public testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no asset is loaded
    // without a working window.
    void SetUp() override { ASSERT_TRUE(window.ok()); }

    // Writes every file; mesh i has i + 1 triangles, texture i is 8 + 4i pixels wide, so each
    // member shows which file it read.
    void writeAll() {
        for (int i = 0; i < 7; ++i) {
            EbrPart part = triangleMesh(meshFiles[i]);
            // The added triangles repeat the corners 0, 1, 2, so only the index list grows: the
            // box file, i = 6, ends with seven triangles.
            for (int k = 0; k < i; ++k) part.indices.insert(part.indices.end(), {0, 1, 2});
            ASSERT_TRUE(writeEbr(dir.path(meshFiles[i]).c_str(), {part}));
        }
        const uint8_t a[3] = {200, 10, 10}, b[3] = {10, 10, 200};
        for (int i = 0; i < 9; ++i) {
            int width = 8 + 4 * i;
            std::string name = textureFiles[i];
            std::vector<uint8_t> bytes;
            // The match is case-sensitive and anything without ".jpg" is written as a PNG, which
            // covers both "red.png" and "brvbth02.PNG".
            if (name.find(".jpg") != std::string::npos) {
                bytes = encodeJpeg(width, 8, 3, twoBands(width, 8, 4, a, b));
            } else {
                PngLayout layout;
                layout.width = width;
                layout.height = 8;
                // Three bytes a pixel over 8 rows: the first PNG, i = 1, is 12 pixels wide and
                // needs 288 bytes.
                layout.samples.assign(static_cast<size_t>(width) * 8 * 3, 99);
                bytes = encodePng(layout);
            }
            ASSERT_TRUE(writeBytes(dir.path(name), bytes));
        }
    }

    // Loads the asset set from the folder; the lines it wrote to stderr go to `messages`.
    std::unique_ptr<DemoAssets> load() {
        // The folder must be current before the asset set is built, since the constructor does the
        // loading and uses bare file names.
        WorkingDir cd(dir.dir());
        testing::internal::CaptureStderr();
        auto assets = std::make_unique<DemoAssets>();
        messages.clear();
        std::istringstream in(testing::internal::GetCapturedStderr());
        // Lines containing "XSERV" are dropped, so the tests can compare the remaining messages
        // exactly.
        for (std::string line; std::getline(in, line);)
            if (line.find("XSERV") == std::string::npos) messages.push_back(line);
        return assets;
    }

    // The asset sets are locals of the test bodies, so they are destroyed while this fixture's
    // window still exists.
    GLTestWindow window;
    ScratchDir dir;
    std::vector<std::string> messages;
};

}  // namespace

TEST_F(DemoAssetsTest, EveryMemberLoadsItsOwnFile) {
    writeAll();
    auto assets = load();
    EXPECT_TRUE(messages.empty());

    const Mesh* meshes[] = {&assets->b2, &assets->hisphere, &assets->ledd, &assets->zkube, &assets->smult, &assets->okube,
                            &assets->box1, &assets->box2};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(meshes[i]->partCount, 1);
        // Indices 6 and 7 are the two box members; the cap gives both seven triangles, as they
        // read the same file.
        EXPECT_EQ(meshes[i]->parts[0]->triangleCount, std::min(i, 6) + 1);
    }
    const Texture* textures[] = {&assets->current2, &assets->red,      &assets->brvnet01, &assets->star,    &assets->blue,
                                 &assets->texture,  &assets->brvbth02, &assets->macgyver, &assets->tvshop};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(textureFiles[i]);
        EXPECT_NE(textures[i]->textureName, 0u);
        EXPECT_EQ(textures[i]->width, 8 + 4 * i);
        EXPECT_EQ(textures[i]->height, 8);
        // Comparing with every earlier texture proves that no two members share a GL name.
        for (int j = 0; j < i; ++j) EXPECT_NE(textures[i]->textureName, textures[j]->textureName);
    }
    // The last texture loaded is the one left bound.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), assets->tvshop.textureName);
    // Destroying the set before the error check lets the check cover the release as well as the
    // loading.
    assets.reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DemoAssetsTest, MissingFilesAreReportedInLoadOrderAndLeaveSafeMembers) {
    auto assets = load();
    // Eight mesh lines and five JPEG lines; the four missing PNG files add none, because that
    // loader is silent about a missing file.
    std::vector<std::string> expected = {
        "b2.ebr: Error: .ebr file not found",       "box.ebr: Error: .ebr file not found",
        "box.ebr: Error: .ebr file not found",      "current2.jpg: Unable to load JPG File!",
        "hisphere.ebr: Error: .ebr file not found", "ledd.ebr: Error: .ebr file not found",
        "zkube.ebr: Error: .ebr file not found",    "blue.jpg: Unable to load JPG File!",
        "smult.ebr: Error: .ebr file not found",    "texture.jpg: Unable to load JPG File!",
        "okube.ebr: Error: .ebr file not found",    "macgyver.jpg: Unable to load JPG File!",
        "tvshop.jpg: Unable to load JPG File!"};
    EXPECT_EQ(messages, expected);
    // Failed members are drawn and bound by the scenes every frame: that must be harmless.
    assets->okube.draw();
    // One failed PNG and one failed JPEG, so the empty result of either loader is bound and
    // unbound.
    assets->red.bind();
    assets->red.unbind();
    assets->tvshop.bind();
    assets->tvshop.unbind();
    EXPECT_EQ(assets->okube.partCount, 0);
    EXPECT_EQ(assets->tvshop.textureName, 0u);
    assets.reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DemoAssetsTest, MissingBoxIsReportedTwiceAndLoadingGoesOn) {
    writeAll();
    // Only this file goes, so any further message would come from a file that is present.
    ASSERT_EQ(std::remove(dir.path("box.ebr").c_str()), 0);
    auto assets = load();
    EXPECT_EQ(messages,
              (std::vector<std::string>{"box.ebr: Error: .ebr file not found", "box.ebr: Error: .ebr file not found"}));
    EXPECT_EQ(assets->box1.partCount, 0);
    EXPECT_EQ(assets->box2.partCount, 0);
    EXPECT_NE(assets->current2.textureName, 0u);
    // The last texture in load order has index 8, so 8 + 4 * 8 = 40 shows that loading reached the
    // end.
    EXPECT_EQ(assets->tvshop.width, 40);
}
