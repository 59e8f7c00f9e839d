// Texture: the loader chosen by the file name's extension, the four GL operations, and
// sphere-map generation.
#include "texture.h"

#include "jpeg_reader.h"
#include "packed_pixel_rows.h"
#include "picture_limits.h"
#include "picture_prefetch.h"
#include "png_bind.h"
#include "os_api.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <utility>

bool isPngPath(const char* path) {
    const char* dot = path;
    while (*dot && *dot != '.') ++dot;
    if (!*dot) return false;
    const char* ext = dot + 1;
    const char* png = "png";
    for (int i = 0; i < 3; ++i)
        if (std::tolower(static_cast<unsigned char>(ext[i])) != png[i]) return false;
    return ext[3] == '\0';
}

Texture::Texture(const char* path) {
    textureName = 0;
    if (isPngPath(path)) {
        pngInfo info;
        textureName = pngBind(path, PNG_NOMIPMAPS, PNG_ALPHA, &info, GL_REPEAT, GL_LINEAR, GL_LINEAR);
        width = static_cast<int32_t>(info.Width);
        height = static_cast<int32_t>(info.Height);
        return;
    }
    // JPEG path. A file that could not be opened (the reader has shown its message) or a
    // picture the reader refused leaves textureName 0 and the binding unchanged; so does a
    // picture read while no GL context is current, which has nowhere to go. A picture decoded
    // ahead is the one the reader would give, so only the time differs.
    const PictureLimits limits = textureLimits();
    std::unique_ptr<Image> image = takePrefetchedPicture(path, limits);
    if (!image) image = loadJpeg(path, limits);
    if (!image || !image->pixels) return;
    width = image->width;
    height = image->height;
    if (!wglGetCurrentContext()) return;
    GLuint name = 0;
    glGenTextures(1, &name);
    textureName = name;
    glBindTexture(GL_TEXTURE_2D, textureName);
    {
        // Image rows are packed without gaps, which GL's default alignment of 4 would misread
        // whenever width × 3 is not a multiple of 4.
        const PackedPixelRows packedRows;
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE, image->pixels.get());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// The demo destroys its textures while the context is still current, so the texture object
// is released here rather than left to the context's end.
Texture::~Texture() {
    if (textureName != 0) glDeleteTextures(1, &textureName);
}

Texture::Texture(Texture&& other) noexcept
    : textureName(std::exchange(other.textureName, 0u)),
      width(std::exchange(other.width, 0)),
      height(std::exchange(other.height, 0)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this == &other) return *this;
    if (textureName != 0) glDeleteTextures(1, &textureName);
    textureName = std::exchange(other.textureName, 0u);
    width = std::exchange(other.width, 0);
    height = std::exchange(other.height, 0);
    return *this;
}

void Texture::setClamp() {
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

void Texture::setRepeat() {
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void Texture::bind() {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName);
}

void Texture::unbind() { glDisable(GL_TEXTURE_2D); }

void enableSphereMap() {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

void disableSphereMap() {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}
