// The tests' small meshes, as ".ebr" parts, and their OBJ faces of costly shapes.
#include "test_meshes.h"

#include <cmath>
#include <cstdio>

EbrPart triangleMesh(const std::string& name) {
    EbrPart part;
    part.name = name;
    // Each vertex is x, y, z and then the two texture coordinates.
    part.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}};
    part.indices = {0, 1, 2};
    return part;
}

EbrPart quadMesh(float x0, float y0, float x1, float y1, float s, float t) {
    EbrPart part;
    part.name = "quad";
    part.vertices = {{x0, y0, 0, s, t}, {x1, y0, 0, s, t}, {x1, y1, 0, s, t}, {x0, y1, 0, s, t}};
    // Both triangles share the diagonal from corner 0 to corner 2 and keep the corners' order.
    // Swapping x0 and x1 alone, or y0 and y1 alone, would turn the quad to face -z.
    part.indices = {0, 1, 2, 0, 2, 3};
    return part;
}

EbrPart boxMesh(float hx, float hy, float hz) {
    EbrPart part;
    part.name = "box";
    // Corners 0 to 3 go round the side at -hz; corner i + 4 is corner i moved to +hz.
    const float c[8][3] = {{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, hy, -hz}, {-hx, hy, -hz},
                           {-hx, -hy, hz},  {hx, -hy, hz},  {hx, hy, hz},  {-hx, hy, hz}};
    // In order: +z, -z, +x, -x, +y, -y.
    const int faces[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6},
                             {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};
    for (const auto& f : faces) {
        // Corners are not shared between faces, since one corner needs different texture
        // coordinates on each: 24 vertices in all, with base running 0, 4, ... 20.
        const uint32_t base = static_cast<uint32_t>(part.vertices.size());
        for (int k = 0; k < 4; ++k)
            part.vertices.push_back({c[f[k]][0], c[f[k]][1], c[f[k]][2], k == 1 || k == 2 ? 1.0f : 0.0f,
                                     k >= 2 ? 1.0f : 0.0f});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) part.indices.push_back(base + i);
    }
    return part;
}

std::string starFacesObj(int n, int k, int faces) {
    std::string obj;
    char line[80];
    for (int i = 0; i < n; ++i) {
        // The product is taken as a long and reduced modulo n first, which keeps the angle below a
        // full turn. With n = 5 and k = 2 the positions fall at 0, 2, 4, 1 and 3 fifths of the
        // circle.
        const double a = 2 * M_PI * (k > 0 ? static_cast<double>((static_cast<long>(i) * k) % n) : i) / n;
        const double r = k == 0 && i % 2 == 0 ? 0.9 : 1.0;
        std::snprintf(line, sizeof line, "v %.9f %.9f 0\n", r * std::cos(a), r * std::sin(a));
        obj += line;
    }
    std::string face = "f";
    // OBJ counts positions from 1, so the face runs from 1 to n.
    for (int i = 1; i <= n; ++i) face += " " + std::to_string(i);
    face += "\n";
    for (int f = 0; f < faces; ++f) obj += face;
    return obj;
}

std::string zigzagFaceObj(int n) {
    std::string obj, face = "f";
    char line[80];
    for (int i = 0; i < n; ++i) {
        // With n = 4 the corners are (0, 0), (0.25, 1), (0.5, 0) and (0.75, 1).
        std::snprintf(line, sizeof line, "v %.9f %d 0\n", static_cast<double>(i) / n, i % 2);
        obj += line;
        face += " " + std::to_string(i + 1);
    }
    return obj + face + "\n";
}

bool writeTorusObj(const std::string& path, int rings, int segments) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return false;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const double a = 2 * pi * i / rings, b = 2 * pi * j / segments;
            // The tube has radius 12 and its centre runs at radius 40, so r stays between 28 and
            // 52.
            const double r = 40 + 12 * std::cos(b);
            std::fprintf(out, "v %.6f %.6f %.6f\n", r * std::cos(a), r * std::sin(a), 12 * std::sin(b));
        }
    }
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j) std::fprintf(out, "vt %.6f %.6f\n", double(i) / rings, double(j) / segments);
    std::fprintf(out, "g torus\n");
    // Positions wrap by the modulo, while the texture rows are segments + 1 long and do not. With
    // 3 rings of 4 segments, v(3, 0) is 1 again but t(3, 0) is 16, the first entry of the extra
    // row.
    auto v = [&](int i, int j) { return (i % rings) * segments + (j % segments) + 1; };
    auto t = [&](int i, int j) { return i * (segments + 1) + j + 1; };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
            std::fprintf(out, "f %d/%d %d/%d %d/%d %d/%d\n", v(i, j), t(i, j), v(i + 1, j), t(i + 1, j), v(i + 1, j + 1),
                         t(i + 1, j + 1), v(i, j + 1), t(i, j + 1));
    // Closing flushes what is still buffered, so a write that fails only then is reported too.
    return std::fclose(out) == 0;
}
