// One OpenGL 2D texture loaded from an image file: PNG files through pngBind, every other
// extension through the JPEG reader with a full mipmap chain.
#pragma once

#include <cstdint>

// Whether a Texture reads `path` as a PNG: its extension, the text after the FIRST '.', is
// "png" in any case. So "a.b.png" ("b.png") and "../red.png" ("./red.png") are read as JPEGs,
// as is a name without a dot.
bool isPngPath(const char* path);

class Texture {
public:
    // Loads at once; on return the new texture is bound to GL_TEXTURE_2D and GL_TEXTURE_2D is
    // enabled or disabled as before. The loader is chosen by the text after the path's FIRST
    // '.': "png" in any case takes pngBind (one level, linear filters, repeat); anything else,
    // a path without a dot included, takes the JPEG reader (full mipmap chain). A file that
    // fails, or a picture outside textureLimits(), leaves textureName, width and height 0,
    // safe for all four operations (drawing comes out untextured). Without a current GL
    // context the file is still read and decoded, with its messages, but nothing is uploaded:
    // textureName stays 0 while width and height give the picture's size. While a
    // PicturePrefetch lives, a JPEG it decoded cleanly is taken from it instead of read again.
    explicit Texture(const char* path);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // The texture object changes owner: `other` is left owning none (name, width and height
    // 0), safe to use and to destroy. Assigning deletes the object held before (the GL
    // context current, as for the destructor), so a texture loaded anew can take the place of
    // an old one.
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;

    // The four operations are the one polymorphic interface of the program, for any kind of
    // texture: the scenes call bind and unbind through a Texture chosen at run time, and
    // the slots keep this order.
    virtual void setClamp();
    virtual void setRepeat();
    virtual void bind();
    virtual void unbind();

    // Deletes the texture object; the GL context must still be current, as it is at shutdown.
    // Virtual, as a class with virtual operations needs, so that a kind of texture deleted
    // through a Texture pointer is destroyed whole. Declared after the operations, so that
    // their slots come first.
    virtual ~Texture();

    uint32_t textureName = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Sphere-map texture-coordinate generation for S and T, on and off.
void enableSphereMap();
void disableSphereMap();
