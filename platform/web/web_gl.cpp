// The browser's substitutes for the GL calls that its emulation gets wrong (see web_gl.h).
// Compiled with the real calls: the build force-includes web_gl.h here too, so its macros are
// taken back first.
#include <GL/gl.h>

#undef glTexImage2D
#undef glTexParameteri
#undef glTexGeni
#undef glEnable
#undef glDisable
#undef glVertexPointer
#undef glNormalPointer
#undef glTexCoordPointer
#undef glDrawElements
#undef glGetIntegerv
#undef glPixelStorei
#undef glEnableClientState
#undef glDisableClientState

#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

extern "C" {

// GL 1.5's buffer calls, which the emulation offers and GL/gl.h leaves undeclared.
void glGenBuffers(GLsizei n, GLuint* buffers);
void glDeleteBuffers(GLsizei n, const GLuint* buffers);
void glBindBuffer(GLenum target, GLuint buffer);
void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);

namespace {

// What the substitutes remember of the client arrays and of texture generation.
struct ClientState {
    const float* vertices = nullptr;
    GLint vertexSize = 3;
    GLsizei vertexStride = 0;
    const float* normals = nullptr;
    GLsizei normalStride = 0;
    const void* texCoords = nullptr;
    GLint texCoordSize = 2;
    GLenum texCoordType = GL_FLOAT;
    GLsizei texCoordStride = 0;
    bool sphereS = false, sphereT = false;  // the mode is GL_SPHERE_MAP
    bool genS = false, genT = false;        // GL_TEXTURE_GEN_S, _T enabled
    // The client arrays enabled: the three a mesh draws with, and how many others.
    bool vertexOn = false, normalOn = false, texCoordOn = false;
    uint32_t othersOn = 0;
};
ClientState client;

// Milliseconds spent in webDrawElements and, within it, in computing sphere-mapped
// coordinates, while the page measures (webProfile); the page reads and clears them.
bool profiling = false;
// Off (the page's ?nokeep) every draw goes through the emulation's client arrays, as measured
// against.
bool keepArrays = true;
double drawMilliseconds = 0.0, sphereMilliseconds = 0.0;

void switchClientState(GLenum array, bool on) {
    if (array == GL_VERTEX_ARRAY) client.vertexOn = on;
    else if (array == GL_NORMAL_ARRAY) client.normalOn = on;
    else if (array == GL_TEXTURE_COORD_ARRAY) client.texCoordOn = on;
    else {
        // Colours and the rest: one bit each, from GL_VERTEX_ARRAY's number on.
        const uint32_t bit = array >= GL_VERTEX_ARRAY && array < GL_VERTEX_ARRAY + 31
                                 ? 1u << (array - GL_VERTEX_ARRAY) : 1u << 31;
        client.othersOn = on ? client.othersOn | bit : client.othersOn & ~bit;
    }
}

bool isWebGl1PixelStore(GLenum name) {
    return name == GL_UNPACK_ALIGNMENT || name == GL_PACK_ALIGNMENT;
}
bool isPixelStore(GLenum name) {
    switch (name) {
        case GL_UNPACK_ROW_LENGTH: case GL_UNPACK_SKIP_ROWS: case GL_UNPACK_SKIP_PIXELS:
        case GL_UNPACK_LSB_FIRST: case GL_UNPACK_SWAP_BYTES: case GL_PACK_ROW_LENGTH:
        case GL_PACK_SKIP_ROWS: case GL_PACK_SKIP_PIXELS: case GL_PACK_LSB_FIRST:
        case GL_PACK_SWAP_BYTES: case 0x806D /* GL_UNPACK_SKIP_IMAGES */:
        case 0x806E /* GL_UNPACK_IMAGE_HEIGHT */: case 0x806B /* GL_PACK_SKIP_IMAGES */:
        case 0x806C /* GL_PACK_IMAGE_HEIGHT */:
            return true;
        default:
            return false;
    }
}

const float* vertexAt(uint32_t i) {
    GLsizei stride = client.vertexStride ? client.vertexStride
                                         : static_cast<GLsizei>(client.vertexSize * sizeof(float));
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(client.vertices) +
                                          static_cast<size_t>(i) * stride);
}
const float* normalAt(uint32_t i) {
    GLsizei stride = client.normalStride ? client.normalStride : 3 * sizeof(float);
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(client.normals) +
                                          static_cast<size_t>(i) * stride);
}

// GL's sphere map of vertex i under modelview m (column-major), with the normal transformed by
// the inverse transpose of m's upper 3×3 and normalised (the demo draws with GL_NORMALIZE):
// r = u - 2n(n·u) for the unit eye vector u, then s, t = r.xy / (2|r + (0,0,1)|) + 1/2.
void sphereMapCoords(const float* m, const float (&cof)[9], uint32_t i, float* st) {
    const float* v = vertexAt(i);
    float w = client.vertexSize > 3 ? v[3] : 1.0f;
    float z = client.vertexSize > 2 ? v[2] : 0.0f;
    float e[4];
    for (int r = 0; r < 4; ++r) e[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * z + m[12 + r] * w;
    float u[3] = {e[0], e[1], e[2]};
    if (e[3] != 0.0f && e[3] != 1.0f) for (float& c : u) c /= e[3];
    float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (ul > 0.0f) for (float& c : u) c /= ul;
    const float* n0 = normalAt(i);
    float n[3];
    for (int r = 0; r < 3; ++r) n[r] = cof[r * 3] * n0[0] + cof[r * 3 + 1] * n0[1] + cof[r * 3 + 2] * n0[2];
    float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nl > 0.0f) for (float& c : n) c /= nl;
    float d = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];
    float rx = u[0] - 2.0f * n[0] * d, ry = u[1] - 2.0f * n[1] * d, rz = u[2] - 2.0f * n[2] * d;
    float len = 2.0f * std::sqrt(rx * rx + ry * ry + (rz + 1.0f) * (rz + 1.0f));
    st[0] = len > 0.0f ? rx / len + 0.5f : 0.5f;
    st[1] = len > 0.0f ? ry / len + 0.5f : 0.5f;
}

// The inverse transpose of the modelview's upper 3×3, row-major, up to a positive factor
// (normals are normalised afterwards): its cofactor matrix, negated when the determinant is.
void normalMatrix(const float* m, float (&cof)[9]) {
    auto a = [m](int r, int c) { return m[c * 4 + r]; };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r * 3 + c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
        }
    float det = a(0, 0) * cof[0] + a(0, 1) * cof[1] + a(0, 2) * cof[2];
    if (det < 0.0f) for (float& c : cof) c = -c;
}

bool sphereMapping() {
    return client.genS && client.genT && client.sphereS && client.sphereT && client.vertices &&
           client.normals;
}

void restoreTexCoordPointer() {
    glTexCoordPointer(client.texCoordSize, client.texCoordType, client.texCoordStride, client.texCoords);
}

// Draws triangles (or any mode) from 32-bit indices whose vertices are all below 65 536.
void drawShortIndices(GLenum mode, const uint32_t* indices, GLsizei count) {
    std::vector<uint16_t> narrow(indices, indices + count);
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, narrow.data());
}

// The arrays of one indexed draw kept in GL buffers, interleaved as position, normal, texture
// coordinates (8 floats a vertex) with 16-bit indices, so that a draw whose arrays have not
// changed since the last one sends nothing: the emulation otherwise interleaves the separate
// client arrays in JavaScript and uploads them, and scans and uploads the indices, on every
// draw. Keyed by the index pointer; a draw is taken from the buffers only when the hash of its
// arrays' contents (and pointers, strides and the arrays enabled) matches, else they are
// uploaded again first, so a caller may change or free its arrays at any time.
constexpr int kept = 8;  // floats a vertex in the buffers
struct KeptArrays {
    uint64_t hash = 0;
    GLuint vertexBuffer = 0, indexBuffer = 0;
    GLuint sphereBuffer = 0;  // the same with sphere-mapped coordinates, remade on each draw
    std::vector<float> interleaved;  // the vertex buffer's contents, for sphere-mapped draws
};
std::unordered_map<const void*, KeptArrays> keptArrays;
std::vector<float> sphereMapped;  // a sphere-mapped draw's vertices, kept for their storage
// More distinct index arrays than a scene draws means arrays made anew every frame: they are
// all let go and kept afresh.
constexpr size_t maxKeptArrays = 256;

struct Hash {
    uint64_t h = 1469598103934665603ull;
    void add(const void* data, size_t bytes) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        size_t words = bytes / 8;
        for (size_t k = 0; k < words; ++k) {
            uint64_t w;
            std::memcpy(&w, p + 8 * k, 8);
            h = (h ^ w) * 0x100000001b3ull;
            h ^= h >> 29;
        }
        for (size_t k = words * 8; k < bytes; ++k) h = (h ^ p[k]) * 0x100000001b3ull;
    }
};

// Adds n elements of `size` floats from `data` at `stride` bytes (0: tight) to the hash.
void hashArray(Hash& hash, const void* data, GLsizei stride, int size, uint32_t n) {
    const size_t bytes = size * sizeof(float);
    if (stride == 0 || static_cast<size_t>(stride) == bytes) {
        hash.add(data, bytes * n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) hash.add(static_cast<const uint8_t*>(data) + static_cast<size_t>(i) * stride, bytes);
}

const float* texCoordAt(uint32_t i) {
    GLsizei stride = client.texCoordStride ? client.texCoordStride : client.texCoordSize * sizeof(float);
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(client.texCoords) +
                                          static_cast<size_t>(i) * stride);
}

// The hash of what a draw of `count` indices over vertices 0 to n - 1 takes from the client
// arrays: the indices, the enabled arrays' contents, and their pointers and strides.
uint64_t arraysHash(const uint32_t* indices, GLsizei count, uint32_t n) {
    Hash hash;
    hash.add(indices, sizeof(uint32_t) * count);
    const void* layout[] = {client.vertices, client.normals, client.texCoords};
    hash.add(layout, sizeof layout);
    const int32_t shape[] = {client.normalOn, client.texCoordOn, count, client.vertexStride,
                             client.normalStride, client.texCoordStride};
    hash.add(shape, sizeof shape);
    hashArray(hash, client.vertices, client.vertexStride, 3, n);
    if (client.normalOn) hashArray(hash, client.normals, client.normalStride, 3, n);
    if (client.texCoordOn) hashArray(hash, client.texCoords, client.texCoordStride, 2, n);
    return hash.h;
}

// The buffers kept for a draw, with the client arrays' current contents: sent now when they
// differ from what was sent last.
KeptArrays* keptArraysFor(const uint32_t* indices, GLsizei count, uint32_t n) {
    const uint64_t hash = arraysHash(indices, count, n);
    if (keptArrays.size() >= maxKeptArrays && !keptArrays.count(indices)) {
        for (auto& entry : keptArrays) {
            GLuint buffers[3] = {entry.second.vertexBuffer, entry.second.indexBuffer, entry.second.sphereBuffer};
            glDeleteBuffers(3, buffers);
        }
        keptArrays.clear();
    }
    KeptArrays& arrays = keptArrays[indices];
    if (!arrays.vertexBuffer) {
        GLuint buffers[3];
        glGenBuffers(3, buffers);
        arrays.vertexBuffer = buffers[0], arrays.indexBuffer = buffers[1], arrays.sphereBuffer = buffers[2];
    }
    if (arrays.hash == hash && !arrays.interleaved.empty()) return &arrays;
    arrays.hash = hash;
    arrays.interleaved.assign(static_cast<size_t>(n) * kept, 0.0f);
    for (uint32_t i = 0; i < n; ++i) {
        float* out = &arrays.interleaved[static_cast<size_t>(i) * kept];
        std::memcpy(out, vertexAt(i), 3 * sizeof(float));
        if (client.normalOn) std::memcpy(out + 3, normalAt(i), 3 * sizeof(float));
        if (client.texCoordOn) std::memcpy(out + 6, texCoordAt(i), 2 * sizeof(float));
    }
    std::vector<uint16_t> narrow(indices, indices + count);
    glBindBuffer(GL_ARRAY_BUFFER, arrays.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, arrays.interleaved.size() * sizeof(float), arrays.interleaved.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, arrays.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, narrow.size() * sizeof(uint16_t), narrow.data(), GL_STATIC_DRAW);
    return &arrays;
}

// Draws as the emulation can, when the kept buffers cannot serve the draw: 32-bit indices as
// 16-bit ones (in pieces past 16 bits), sphere-mapped coordinates computed first.
void drawIndexed(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    if (type != GL_UNSIGNED_INT && !sphereMapping()) {
        glDrawElements(mode, count, type, indices);
        return;
    }
    // The indices as 32-bit numbers, whatever their type.
    std::vector<uint32_t> wide(static_cast<size_t>(count > 0 ? count : 0));
    for (size_t k = 0; k < wide.size(); ++k) {
        if (type == GL_UNSIGNED_INT) wide[k] = static_cast<const uint32_t*>(indices)[k];
        else if (type == GL_UNSIGNED_SHORT) wide[k] = static_cast<const uint16_t*>(indices)[k];
        else wide[k] = static_cast<const uint8_t*>(indices)[k];
    }
    uint32_t top = 0;
    for (uint32_t i : wide) top = i > top ? i : top;

    std::vector<float> generated;
    if (sphereMapping()) {
        const double start = profiling ? emscripten_get_now() : 0.0;
        float m[16], cof[9];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        normalMatrix(m, cof);
        generated.assign((static_cast<size_t>(top) + 1) * 2, 0.5f);
        std::vector<bool> done(static_cast<size_t>(top) + 1, false);
        for (uint32_t i : wide)
            if (!done[i]) sphereMapCoords(m, cof, i, &generated[2 * i]), done[i] = true;
        if (profiling) sphereMilliseconds += emscripten_get_now() - start;
        glTexCoordPointer(2, GL_FLOAT, 0, generated.data());
    }

    if (top < 65536) {
        drawShortIndices(mode, wide.data(), count);
    } else {
        // Triangles in pieces of at most 65 536 distinct vertices, each with arrays of its own.
        const size_t step = 3 * 21845;
        for (size_t first = 0; first < wide.size(); first += step) {
            size_t n = std::min(step, wide.size() - first);
            std::unordered_map<uint32_t, uint16_t> local;
            std::vector<uint16_t> pieceIndices;
            std::vector<float> positions, normals, coords;
            for (size_t k = first; k < first + n; ++k) {
                auto found = local.emplace(wide[k], static_cast<uint16_t>(local.size()));
                if (found.second) {
                    const float* v = vertexAt(wide[k]);
                    positions.insert(positions.end(), v, v + client.vertexSize);
                    if (client.normals) {
                        const float* nn = normalAt(wide[k]);
                        normals.insert(normals.end(), nn, nn + 3);
                    }
                    const float* st = generated.empty()
                        ? (client.texCoords && client.texCoordType == GL_FLOAT
                               ? reinterpret_cast<const float*>(static_cast<const uint8_t*>(client.texCoords) +
                                     wide[k] * (client.texCoordStride ? client.texCoordStride
                                                                      : client.texCoordSize * sizeof(float)))
                               : nullptr)
                        : &generated[2 * wide[k]];
                    if (st) coords.insert(coords.end(), st, st + 2);
                }
                pieceIndices.push_back(found.first->second);
            }
            glVertexPointer(client.vertexSize, GL_FLOAT, 0, positions.data());
            if (!normals.empty()) glNormalPointer(GL_FLOAT, 0, normals.data());
            if (!coords.empty()) glTexCoordPointer(2, GL_FLOAT, 0, coords.data());
            glDrawElements(mode, static_cast<GLsizei>(pieceIndices.size()), GL_UNSIGNED_SHORT,
                           pieceIndices.data());
        }
        glVertexPointer(client.vertexSize, GL_FLOAT, client.vertexStride, client.vertices);
        if (client.normals) glNormalPointer(GL_FLOAT, client.normalStride, client.normals);
    }
    if (!generated.empty() || top >= 65536) restoreTexCoordPointer();
}

// Draws from kept buffers when the arrays allow it: float positions of 3 and, if enabled,
// float normals and 2 float texture coordinates, no other array, 32-bit indices below 65 536.
// False, with nothing drawn, otherwise.
bool drawKept(GLenum mode, GLsizei count, const uint32_t* indices) {
    if (count <= 0 || !client.vertexOn || !client.vertices || client.vertexSize != 3 ||
        client.othersOn != 0 || (client.normalOn && !client.normals) ||
        (client.texCoordOn && (!client.texCoords || client.texCoordType != GL_FLOAT ||
                               client.texCoordSize != 2)) ||
        (sphereMapping() && !client.normalOn))
        return false;
    uint32_t top = 0;
    for (GLsizei k = 0; k < count; ++k) top = indices[k] > top ? indices[k] : top;
    if (top >= 65536) return false;
    const uint32_t n = top + 1;
    KeptArrays& arrays = *keptArraysFor(indices, count, n);
    if (sphereMapping()) {
        // Only the coordinates change: the kept vertices with them, sent whole.
        const double start = profiling ? emscripten_get_now() : 0.0;
        float m[16], cof[9];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        normalMatrix(m, cof);
        sphereMapped.assign(arrays.interleaved.begin(), arrays.interleaved.end());
        for (uint32_t i = 0; i < n; ++i) sphereMapCoords(m, cof, i, &sphereMapped[static_cast<size_t>(i) * kept + 6]);
        if (profiling) sphereMilliseconds += emscripten_get_now() - start;
        glBindBuffer(GL_ARRAY_BUFFER, arrays.sphereBuffer);
        glBufferData(GL_ARRAY_BUFFER, sphereMapped.size() * sizeof(float), sphereMapped.data(), GL_STREAM_DRAW);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, arrays.vertexBuffer);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, arrays.indexBuffer);
    const GLsizei stride = kept * sizeof(float);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(0));
    if (client.normalOn) glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    if (client.texCoordOn) glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(0));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The caller's arrays again, as GL leaves them.
    glVertexPointer(client.vertexSize, GL_FLOAT, client.vertexStride, client.vertices);
    if (client.normals) glNormalPointer(GL_FLOAT, client.normalStride, client.normals);
    restoreTexCoordPointer();
    return true;
}

}  // namespace

void webTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                   GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) {
    static const GLint named[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    if (internalFormat >= 1 && internalFormat <= 4) internalFormat = named[internalFormat - 1];
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void webTexParameteri(GLenum target, GLenum name, GLint value) {
    glTexParameteri(target, name, value == GL_CLAMP ? GL_CLAMP_TO_EDGE : value);
}

void webTexGeni(GLenum coord, GLenum name, GLint value) {
    if (name != GL_TEXTURE_GEN_MODE) return;
    if (coord == GL_S) client.sphereS = value == GL_SPHERE_MAP;
    if (coord == GL_T) client.sphereT = value == GL_SPHERE_MAP;
}

void webEnable(GLenum capability) {
    if (capability == GL_TEXTURE_GEN_S) client.genS = true;
    else if (capability == GL_TEXTURE_GEN_T) client.genT = true;
    else glEnable(capability);
}

void webDisable(GLenum capability) {
    if (capability == GL_TEXTURE_GEN_S) client.genS = false;
    else if (capability == GL_TEXTURE_GEN_T) client.genT = false;
    else glDisable(capability);
}

void webVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    client.vertices = type == GL_FLOAT ? static_cast<const float*>(pointer) : nullptr;
    client.vertexSize = size;
    client.vertexStride = stride;
    glVertexPointer(size, type, stride, pointer);
}

void webNormalPointer(GLenum type, GLsizei stride, const void* pointer) {
    client.normals = type == GL_FLOAT ? static_cast<const float*>(pointer) : nullptr;
    client.normalStride = stride;
    glNormalPointer(type, stride, pointer);
}

void webTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    client.texCoords = pointer;
    client.texCoordSize = size;
    client.texCoordType = type;
    client.texCoordStride = stride;
    glTexCoordPointer(size, type, stride, pointer);
}

void webDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    const double start = profiling ? emscripten_get_now() : 0.0;
    if (!(type == GL_UNSIGNED_INT && keepArrays && drawKept(mode, count, static_cast<const uint32_t*>(indices))))
        drawIndexed(mode, count, type, indices);
    if (profiling) drawMilliseconds += emscripten_get_now() - start;
}

void webEnableClientState(GLenum array) {
    switchClientState(array, true);
    glEnableClientState(array);
}

void webDisableClientState(GLenum array) {
    switchClientState(array, false);
    glDisableClientState(array);
}

EMSCRIPTEN_KEEPALIVE void webProfile(int on) {
    profiling = on != 0;
    drawMilliseconds = sphereMilliseconds = 0.0;
}

EMSCRIPTEN_KEEPALIVE void webKeepArrays(int on) { keepArrays = on != 0; }

EMSCRIPTEN_KEEPALIVE double webProfileMilliseconds(int sphere) {
    return sphere ? sphereMilliseconds : drawMilliseconds;
}

void webGetIntegerv(GLenum name, GLint* values) {
    if (isPixelStore(name)) *values = 0;
    else glGetIntegerv(name, values);
}

void webPixelStorei(GLenum name, GLint value) {
    if (isWebGl1PixelStore(name) || !isPixelStore(name)) glPixelStorei(name, value);
}

}  // extern "C"
