// PackedPixelRows: GL's two row alignments saved, set to 1, and restored.
#include "packed_pixel_rows.h"

#include <GL/gl.h>

PackedPixelRows::PackedPixelRows() {
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment_);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

PackedPixelRows::~PackedPixelRows() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
}
