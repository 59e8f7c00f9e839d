// The browser's GL differs from desktop GL in a few calls that the demo makes: Emscripten's
// fixed-function emulation over WebGL refuses GL_CLAMP and the old internal formats 1-4, reads
// GL_UNSIGNED_INT indices from client memory as 16-bit, throws on glTexGeni, and WebGL 1 has
// no row-length, skip or swap pixel-store settings. The browser build force-includes this
// header into every source file, so the same scene and asset code runs unchanged: each of
// those calls goes through a substitute here that gives the browser what it accepts (sphere
// mapping computed on the processor, indices narrowed to 16 bits, and so on). Nothing here is
// built for Linux or Windows.
#pragma once

#ifdef __EMSCRIPTEN__

#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

// Internal formats 1-4 become the named formats; everything else as given.
void webTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                   GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels);
// GL_CLAMP becomes GL_CLAMP_TO_EDGE (the same picture for textures drawn without a border).
void webTexParameteri(GLenum target, GLenum name, GLint value);
// GL_SPHERE_MAP generation is remembered and done by webDrawElements; other modes are not
// supported and leave generation off.
void webTexGeni(GLenum coord, GLenum name, GLint value);
// GL_TEXTURE_GEN_S and _T are remembered here; every other capability goes to GL.
void webEnable(GLenum capability);
void webDisable(GLenum capability);
// The client arrays are remembered for webDrawElements, then set as usual.
void webVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void webNormalPointer(GLenum type, GLsizei stride, const void* pointer);
void webTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
// A draw from float vertex, normal and texture-coordinate arrays with 32-bit indices below
// 65 536 (a mesh's part) is drawn from GL buffers kept for it, sent again only when the
// arrays' contents change (the demo binds no buffers of its own). Otherwise:
// 32-bit indices are drawn as 16-bit ones (a part with more vertices than 16 bits can name is
// drawn in pieces of its own); with sphere mapping on, texture coordinates are computed from
// the modelview matrix and the vertex and normal arrays first, as GL would.
void webDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
// The client arrays enabled are remembered for webDrawElements, then set as usual.
void webEnableClientState(GLenum array);
void webDisableClientState(GLenum array);
// The pixel-store settings that WebGL 1 lacks read as their defaults and may be set only to
// them.
void webGetIntegerv(GLenum name, GLint* values);
void webPixelStorei(GLenum name, GLint value);

#ifdef __cplusplus
}
#endif

#define glTexImage2D webTexImage2D
#define glTexParameteri webTexParameteri
#define glTexGeni webTexGeni
#define glEnable webEnable
#define glDisable webDisable
#define glVertexPointer webVertexPointer
#define glNormalPointer webNormalPointer
#define glTexCoordPointer webTexCoordPointer
#define glDrawElements webDrawElements
#define glGetIntegerv webGetIntegerv
#define glPixelStorei webPixelStorei
#define glEnableClientState webEnableClientState
#define glDisableClientState webDisableClientState

#endif  // __EMSCRIPTEN__
