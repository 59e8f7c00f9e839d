// PicturePrefetch behind Texture: a picture decoded ahead uploads the same mipmap chain as one
// the texture reads itself, and every file whose decode says anything is left to the loader,
// so the messages are the loader's own, in their place.
#include "gl_test_window.h"
#include "hostile_files.h"
#include "picture_prefetch.h"
#include "test_images.h"
#include "texture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};

// Every level of the texture bound to GL_TEXTURE_2D, 3 bytes a texel, one after the other.
std::vector<uint8_t> mipmapChain() {
    std::vector<uint8_t> texels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0;; ++level) {
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        if (width == 0 || height == 0) break;
        const size_t at = texels.size();
        texels.resize(at + static_cast<size_t>(width) * height * 3);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, texels.data() + at);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return texels;
}

// What a Texture of path shows on stderr and holds: read by itself, or taken from the living
// prefetch when there is one.
struct Loaded {
    std::string messages;
    std::vector<uint8_t> chain;
    int width = 0, height = 0;
};
Loaded load(const std::string& path) {
    Loaded loaded;
    testing::internal::CaptureStderr();
    {
        Texture texture(path.c_str());
        loaded.messages = testing::internal::GetCapturedStderr();
        loaded.width = texture.width;
        loaded.height = texture.height;
        if (texture.textureName != 0) loaded.chain = mipmapChain();
    }
    return loaded;
}

class PicturePrefetchTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window.ok()); }
    GLTestWindow window;
    ScratchDir dir;
};

}  // namespace

TEST_F(PicturePrefetchTest, TexturesTakeTheSamePicturesInTurn) {
    // Sizes that GLU scales (641 × 480) and halves only (64 × 32), and one listed twice, as the
    // asset set loads box.ebr twice: each texture of it gets a picture.
    const std::string wide = dir.path("wide.jpg"), small = dir.path("small.jpg");
    ASSERT_TRUE(writeBytes(wide, encodeJpeg(641, 480, 3, twoBands(641, 480, 200, red, blue))));
    ASSERT_TRUE(writeBytes(small, encodeJpeg(64, 32, 3, twoBands(64, 32, 10, blue, red), true)));
    const Loaded wideAlone = load(wide), smallAlone = load(small);
    ASSERT_FALSE(wideAlone.chain.empty());
    ASSERT_FALSE(smallAlone.chain.empty());

    PicturePrefetch prefetch({wide.c_str(), small.c_str(), wide.c_str()});
    for (const auto& [path, alone] : {std::pair{wide, wideAlone}, std::pair{small, smallAlone}, std::pair{wide, wideAlone}}) {
        SCOPED_TRACE(path);
        const Loaded ahead = load(path);
        EXPECT_EQ(ahead.messages, "");
        EXPECT_EQ(ahead.width, alone.width);
        EXPECT_EQ(ahead.height, alone.height);
        EXPECT_TRUE(ahead.chain == alone.chain);
    }
    // Each picture went to its texture: none is left to take.
    EXPECT_EQ(prefetch.take(wide.c_str()), nullptr);
    EXPECT_EQ(prefetch.take(small.c_str()), nullptr);
}

TEST_F(PicturePrefetchTest, WhatTheDecodeSaidIsLeftToTheLoader) {
    // Cut inside its samples, well past the headers: libjpeg warns and decodes what is there.
    std::vector<uint8_t> noise(400 * 300 * 3);
    for (size_t k = 0; k < noise.size(); ++k) noise[k] = static_cast<uint8_t>(k * 2654435761u >> 13);
    const std::vector<uint8_t> whole = encodeJpeg(400, 300, 3, noise);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // none: the file is not there
    };
    const Case cases[] = {
        {"missing.jpg", {}},
        {"damaged.jpg", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
        {"huge.jpg", jpegClaimingSize(26000, 27000, false)},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(dir.path(c.name));
        if (!c.bytes.empty()) {
            ASSERT_TRUE(writeBytes(paths.back(), c.bytes));
        }
    }
    std::vector<Loaded> alone;
    for (const std::string& path : paths) alone.push_back(load(path));

    std::vector<const char*> listed;
    for (const std::string& path : paths) listed.push_back(path.c_str());
    PicturePrefetch prefetch(listed);
    for (size_t k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(paths[k]);
        EXPECT_NE(alone[k].messages, "");
        const Loaded ahead = load(paths[k]);
        EXPECT_EQ(ahead.messages, alone[k].messages);
        EXPECT_TRUE(ahead.chain == alone[k].chain);
    }
}

TEST_F(PicturePrefetchTest, OnlyListedJpegsAreDecodedAhead) {
    const std::string jpeg = dir.path("a.jpg"), png = dir.path("b.png"), other = dir.path("c.jpg");
    const std::vector<uint8_t> bytes = encodeJpeg(16, 16, 3, twoBands(16, 16, 8, red, blue));
    ASSERT_TRUE(writeBytes(jpeg, bytes));
    ASSERT_TRUE(writeBytes(other, bytes));
    ASSERT_TRUE(writeBytes(png, plainPng(16, 16)));
    PicturePrefetch prefetch({jpeg.c_str(), png.c_str()});
    EXPECT_EQ(prefetch.take(png.c_str()), nullptr);    // a PNG is its loader's
    EXPECT_EQ(prefetch.take(other.c_str()), nullptr);  // not listed
    const std::unique_ptr<Image> image = prefetch.take(jpeg.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    EXPECT_EQ(prefetch.take(jpeg.c_str()), nullptr);  // once
}
