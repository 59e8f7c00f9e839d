// Stand-in until the texture loaders land.
#include "texture.h"

#include <GL/gl.h>

Texture::Texture(const char*) {}
Texture::~Texture() {}
void Texture::setClamp() {}
void Texture::setRepeat() {}
void Texture::bind() { glEnable(GL_TEXTURE_2D); glBindTexture(GL_TEXTURE_2D, textureName); }
void Texture::unbind() { glDisable(GL_TEXTURE_2D); }
void enableSphereMap() {}
void disableSphereMap() {}
