// Texture on both loaders, checked against what GL holds afterwards and what it draws.
#include "gl_test_window.h"
#include "hostile_files.h"
#include "test_images.h"
#include "png_bind.h"
#include "texture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>

namespace {

// Each colour fills one channel and leaves the others 0, so loose thresholds still tell them apart
// after JPEG loss or scaling.
const uint8_t red[3] = {255, 0, 0}, green[3] = {0, 255, 0}, blue[3] = {0, 0, 255};

// Every test gets its own window and scratch folder. The GL helpers read the state of whichever
// texture is bound to GL_TEXTURE_2D, so a test must have its texture bound before it calls them.
class TextureTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to make GL
    // calls without a working window.
    void SetUp() override { ASSERT_TRUE(window.ok()); }

    GLint texParameter(GLenum name) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
    // A level that was never defined reports width 0, which is how a test sees that a texture has
    // no mipmaps.
    GLint levelParameter(int level, GLenum name) {
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
        return value;
    }
    GLuint boundName() {
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return static_cast<GLuint>(name);
    }
    // Paints the upper height / 2 rows red and the rest blue, with alpha 255 where there is an
    // alpha channel. The returned path is meant for Texture or pngBind.
    std::string writePng(const std::string& name, int width, int height, bool alpha) {
        PngLayout layout;
        layout.width = width;
        layout.height = height;
        layout.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        int channels = alpha ? 4 : 3;
        // Top half red, bottom half blue.
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c) layout.samples.push_back(c == 3 ? 255 : r < height / 2 ? red[c] : blue[c]);
        // Texture picks its loader by what follows the first dot of the whole path, so the scratch
        // folder's own path must contain no dot, or a PNG would go to the JPEG reader.
        std::string path = dir.path(name);
        EXPECT_TRUE(writeBytes(path, encodePng(layout)));
        return path;
    }
    // Same picture as writePng, so one check serves both loaders.
    std::string writeJpeg(const std::string& name, int width, int height) {
        std::string path = dir.path(name);
        EXPECT_TRUE(writeBytes(path, encodeJpeg(width, height, 3, twoBands(width, height, height / 2, red, blue))));
        return path;
    }
    // Level 0 as GL holds it, 3 bytes a texel, the row at t = 0 first.
    std::vector<uint8_t> level0() {
        // Sized from what GL holds, not from the picture: a 300 x 200 PNG is stored as 512 x 256
        // and needs 512 * 256 * 3 = 393216 bytes.
        std::vector<uint8_t> texels(static_cast<size_t>(levelParameter(0, GL_TEXTURE_WIDTH)) *
                                    levelParameter(0, GL_TEXTURE_HEIGHT) * 3);
        // At GL's default alignment of 4, rows are padded: one of 2 texels, 6 bytes, would take 8
        // and overrun the vector. The default is put back afterwards.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return texels;
    }

    // The bound texture: the given minifying filter, linear magnifying, repeat both ways, and
    // level 0 as writePng and writeJpeg paint it, the picture's top row (red) at t = 0 and its
    // bottom row blue.
    void expectFiltersRepeatAndRedOverBlue(GLint minFilter) {
        EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), minFilter);
        EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
        std::vector<uint8_t> texels = level0();
        // Texel 0 is the first of the row at t = 0: byte 0 is its red, byte 2 its blue. The last
        // byte is the blue of the last texel in the last row.
        EXPECT_GT(texels[0], 200);
        EXPECT_LT(texels[2], 50);
        EXPECT_GT(texels[texels.size() - 1], 200);
    }

    // Textures are locals of the test bodies, so they are destroyed, and their GL objects deleted,
    // while this window still exists.
    GLTestWindow window;
    ScratchDir dir;
};

}  // namespace

// Which loader a name gets, told by whether the JPEG reader complains about the missing file.
TEST_F(TextureTest, ExtensionAfterTheFirstDotPicksTheLoader) {
    // The names must not exist in the working directory. "a.b.png" counts as "b.png" after its
    // first dot, and "../red.png" as "./red.png", so neither goes to the PNG loader; letter case
    // makes no difference.
    struct Case {
        const char* path;
        bool png;
    } cases[] = {{"brvbth02.PNG", true}, {"red.png", true}, {"x.PnG", true},  {"a.b.png", false},
                 {"../red.png", false},  {".jpeg", false},  {"noext", false}, {"x.pngx", false},
                 {"x.pn", false},        {"x.", false},     {"current2.jpg", false}, {"x.bmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        Texture texture(c.path);
        std::string err = testing::internal::GetCapturedStderr();
        // The PNG loader says nothing about a missing file, while the JPEG reader names it, so the
        // exact text shows which one ran.
        EXPECT_EQ(err, c.png ? "" : std::string(c.path) + ": Unable to load JPG File!\n");
        EXPECT_EQ(texture.textureName, 0u);
    }
}

TEST_F(TextureTest, PngHasOneLevelLinearFiltersAndRepeat) {
    std::string path = writePng("picture.png", 300, 200, false);
    // Texturing is off for this load and on for the second one below, which shows that the
    // constructor leaves the switch as it found it either way.
    glDisable(GL_TEXTURE_2D);
    Texture texture(path.c_str());
    ASSERT_NE(texture.textureName, 0u);
    EXPECT_EQ(boundName(), texture.textureName);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(texture.width, 300);
    EXPECT_EQ(texture.height, 200);
    // Sides go up to the next power of two, 300 to 512 and 200 to 256, while the texture's width
    // and height fields keep the picture's own size.
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_HEIGHT), 256);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_ALPHA_SIZE), 0);
    // Width 0 means level 1 was never defined.
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0);
    expectFiltersRepeatAndRedOverBlue(GL_LINEAR);  // GLU's scaling blurs a little

    std::string withAlpha = writePng("alpha.png", 64, 64, true);
    glEnable(GL_TEXTURE_2D);
    Texture second(withAlpha.c_str());
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), 64);
    EXPECT_GT(levelParameter(0, GL_TEXTURE_ALPHA_SIZE), 0);
    // `second` is still alive here, so a different name shows that loading the same path twice
    // makes two objects instead of sharing one.
    Texture again(withAlpha.c_str());
    EXPECT_NE(again.textureName, second.textureName);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, JpegHasAFullMipmapChainAndMipmapFilter) {
    std::string path = writeJpeg("picture.jpg", 64, 32);
    Texture texture(path.c_str());
    ASSERT_NE(texture.textureName, 0u);
    EXPECT_EQ(boundName(), texture.textureName);
    EXPECT_EQ(texture.width, 64);
    EXPECT_EQ(texture.height, 32);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), 64);
    // The chain runs 64, 32, 16, 8, 4, 2, 1, so level 6 is the last. The height reaches 1 a level
    // earlier and stays there.
    EXPECT_EQ(levelParameter(6, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(levelParameter(6, GL_TEXTURE_HEIGHT), 1);
    expectFiltersRepeatAndRedOverBlue(GL_LINEAR_MIPMAP_NEAREST);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // 4 is GL's default: the loader must not leave its own row alignment behind for later uploads.
    EXPECT_EQ(alignment, 4);
    Texture again(path.c_str());
    EXPECT_NE(again.textureName, texture.textureName);
}

// A 641-pixel-wide JPEG (1923-byte rows) and a 301-pixel-wide PNG drawn over the whole
// screen: every row shows the same left/right split (no skew), and the picture's top band
// is at the top of the screen.
TEST_F(TextureTest, OddRowLengthsDrawWithoutSkewTopUp) {
    // The top quarter is blue; below it the left half is red and the right half green. Neither row
    // length is a multiple of 4: 641 * 3 = 1923 and 301 * 3 = 903, so a loader that assumed padded
    // rows would drift by a byte on each row.
    auto picture = [](int width, int height) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x) {
                const uint8_t* c = r < height / 4 ? blue : x < width / 2 ? red : green;
                std::copy(c, c + 3, &pixels[(static_cast<size_t>(r) * width + x) * 3]);
            }
        return pixels;
    };
    std::string jpeg = dir.path("wide.jpg");
    ASSERT_TRUE(writeBytes(jpeg, encodeJpeg(641, 480, 3, picture(641, 480))));
    // Colour type and depth keep their defaults, 8-bit RGB, which matches the 3 bytes a pixel of
    // `picture`.
    PngLayout png;
    png.width = 301;
    png.height = 200;
    std::vector<uint8_t> pngPixels = picture(301, 200);
    png.samples.assign(pngPixels.begin(), pngPixels.end());
    std::string pngPath = dir.path("wide.png");
    ASSERT_TRUE(writeBytes(pngPath, encodePng(png)));

    for (const std::string& path : {jpeg, pngPath}) {
        SCOPED_TRACE(path);
        Texture texture(path.c_str());
        ASSERT_NE(texture.textureName, 0u);
        // With both matrices at identity, the quad from -1 to 1 covers the whole viewport.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        texture.bind();
        glBegin(GL_QUADS);
        // The picture's top row lies at t = 0, so the bottom corners of the screen take t = 1 and
        // the top corners t = 0.
        glTexCoord2f(0, 1);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, 1);
        glTexCoord2f(0, 0);
        glVertex2f(-1, 1);
        glEnd();
        texture.unbind();
        // y counts down from the top of the window, so 40 falls in the blue band and the rows from
        // 200 on lie below it.
        Rgb top = window.pixel(400, 40);
        EXPECT_GT(top.b, 200);
        EXPECT_LT(top.r, 60);
        // Skew grows with each row, so rows far apart are sampled; the two columns stay well clear
        // of the split in the middle.
        for (int y : {200, 350, 500, 590}) {
            SCOPED_TRACE(y);
            Rgb left = window.pixel(150, y), right = window.pixel(650, y);
            EXPECT_GT(left.r, 200);
            EXPECT_LT(left.g + left.b, 80);
            EXPECT_GT(right.g, 200);
            EXPECT_LT(right.r + right.b, 80);
        }
    }
}

TEST_F(TextureTest, BindUnbindAndSphereMapSwitchOnlyWhatTheySay) {
    std::string path = writePng("a.png", 16, 16, false);
    Texture texture(path.c_str());
    // Loading leaves the texture bound, so it is taken off first; otherwise the check after bind()
    // would pass even if bind() did nothing.
    glBindTexture(GL_TEXTURE_2D, 0);
    texture.bind();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(boundName(), texture.textureName);
    texture.unbind();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // unbind() only switches texturing off. The binding stays, and the wrap mode checks below read
    // the texture through it.
    EXPECT_EQ(boundName(), texture.textureName);

    texture.setClamp();
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_CLAMP);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    texture.setRepeat();
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);

    enableSphereMap();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S) && glIsEnabled(GL_TEXTURE_GEN_T));
    disableSphereMap();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S) || glIsEnabled(GL_TEXTURE_GEN_T));
    // Disabling texture coordinate generation leaves its mode in place, so the mode set by
    // enableSphereMap can still be read here.
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
}

TEST_F(TextureTest, FailedLoadsLeaveNameZeroAndStaySafe) {
    std::string damaged = writePng("damaged.png", 32, 32, false);
    std::vector<uint8_t> bytes = readBytes(damaged);
    // The last 30 bytes are the 12-byte IEND chunk, the 4-byte CRC of the image data and 14 bytes
    // before that, so the header is intact and the failure comes during decoding.
    bytes.resize(bytes.size() - 30);  // the image data ends early
    ASSERT_TRUE(writeBytes(damaged, bytes));
    std::string notPng = dir.path("fake.png");
    ASSERT_TRUE(writeBytes(notPng, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}));
    GLuint before = 0;
    // Reserves a name as a marker. The check at the end relies on GL handing out names in
    // sequence: a name leaked by a failed load would take before + 1 and push `after` higher.
    glGenTextures(1, &before);
    for (const std::string& path : {damaged, notPng, dir.path("missing.png"), dir.path("missing.jpg")}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        Texture texture(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        if (path == damaged || path == notPng) {
            EXPECT_NE(err.find("libpng error: "), std::string::npos) << err;
        }
        EXPECT_EQ(texture.textureName, 0u);
        // With name 0 these calls have no object of their own to work on; they must still raise no
        // GL error. The glGetError below also catches any error left by the constructor.
        texture.setClamp();
        texture.setRepeat();
        texture.bind();
        texture.unbind();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // No texture name was left behind by the failures.
    GLuint after = 0;
    glGenTextures(1, &after);
    EXPECT_EQ(after, before + 1);
}

// With a context the limits come from GL; every hostile picture still gets name 0, its
// message, and leaves no texture name behind.
TEST_F(TextureTest, HostilePicturesAreRefusedWithNameZero) {
    GLuint before = 0;
    glGenTextures(1, &before);
    for (const HostileFile& file : hostileFiles()) {
        // The file keeps the name it stands in for, because the extension decides which loader
        // reads it.
        const std::string name = file.replaces;
        // Only pictures go through Texture, so entries named .ebr or .ogg are left out, as are
        // those marked undecodable.
        if (file.undecodable || name.find(".ebr") != std::string::npos || name.find(".ogg") != std::string::npos)
            continue;
        SCOPED_TRACE(file.what);
        // A fresh folder for each entry, so files placed under the same name cannot meet.
        ScratchDir folder;
        const std::string path = folder.path(name);
        ASSERT_TRUE(placeHostileFile(file, path));
        testing::internal::CaptureStderr();
        Texture texture(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(texture.textureName, 0u);
        EXPECT_NE(err.find(file.message), std::string::npos) << err;
    }
    GLuint after = 0;
    glGenTextures(1, &after);
    EXPECT_EQ(after, before + 1);
}

TEST_F(TextureTest, PngBindHonoursItsArguments) {
    std::string path = writePng("args.png", 32, 16, true);
    pngInfo info;
    // The wrap mode and both filters differ from GL's defaults and from what Texture sets, so an
    // argument that was ignored would show up in the checks.
    GLuint name = pngBind(path.c_str(), PNG_BUILDMIPMAPS, PNG_SOLID, &info, GL_CLAMP, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(boundName(), name);
    EXPECT_EQ(info.Width, 32u);
    EXPECT_EQ(info.Height, 16u);
    // The file has an alpha channel, but PNG_SOLID asks for it to be dropped, so both the info and
    // the stored texture must report none.
    EXPECT_EQ(info.Alpha, 0u);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // 32 halved five times is 1, so the chain reaches its last level here.
    EXPECT_EQ(levelParameter(5, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_ALPHA_SIZE), 0);
}

TEST_F(TextureTest, DestructionReleasesTheTextureObject) {
    // One file for each loader, as both kinds of texture must release their object.
    const std::string paths[] = {writePng("gone.png", 8, 8, false), writeJpeg("gone.jpg", 8, 8)};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        GLuint name = 0;
        {
            Texture texture(path.c_str());
            // Copied out because the name is needed after the texture is gone. glIsTexture is true
            // only for a name that has been bound, so the check below shows a real object existed.
            name = texture.textureName;
            ASSERT_NE(name, 0u);
            EXPECT_TRUE(glIsTexture(name));
        }
        EXPECT_FALSE(glIsTexture(name));
    }
}

// A texture moved into another keeps one owner of its object: the moved-from one owns and
// deletes nothing, the moved-to one draws the same texels, and an assignment deletes the
// object it held before.
TEST_F(TextureTest, MovingHandsTheObjectToItsNewOwnerOnce) {
    // Different sizes and loaders, 8 x 8 PNG and 16 x 16 JPEG, so that size and minifying filter
    // show which object a texture holds after each move.
    Texture first(writePng("first.png", 8, 8, false).c_str());
    Texture second(writeJpeg("second.jpg", 16, 16).c_str());
    const GLuint firstName = first.textureName, secondName = second.textureName;
    ASSERT_NE(firstName, 0u);
    ASSERT_NE(secondName, 0u);
    // `to` holds `name`, side × side, and draws its texels; `from` holds nothing.
    const auto handedOver = [&](Texture& to, const Texture& from, GLuint name, int side, GLint minFilter) {
        // Reading a moved-from texture is intended here: name 0 and size 0 are the state a move
        // must leave, and name 0 keeps its destructor from deleting the object now owned
        // elsewhere.
        EXPECT_EQ(from.textureName, 0u);
        EXPECT_EQ(from.width, 0);
        EXPECT_EQ(from.height, 0);
        EXPECT_EQ(to.textureName, name);
        EXPECT_EQ(to.width, side);
        EXPECT_EQ(to.height, side);
        // Needed before the next check, which reads the bound texture and not `to` itself.
        to.bind();
        expectFiltersRepeatAndRedOverBlue(minFilter);
        to.unbind();
    };
    {
        Texture taken(std::move(first));
        handedOver(taken, first, firstName, 8, GL_LINEAR);
        // `taken` still owns the first object at this point, so the assignment has to delete that
        // one before or while it takes over the second.
        taken = std::move(second);
        EXPECT_FALSE(glIsTexture(firstName)) << "the object held before the assignment is deleted";
        handedOver(taken, second, secondName, 16, GL_LINEAR_MIPMAP_NEAREST);
    }
    // `taken` was destroyed at the end of the block, while `first` and `second` live on to the end
    // of the test with nothing to delete.
    EXPECT_FALSE(glIsTexture(secondName)) << "deleted once, by its last owner";
    first.bind();  // the moved-from textures stay usable, bound to no object
    EXPECT_EQ(boundName(), 0u);
}
