// The preview sub-command: the intro's view and model drawing with another mesh and texture,
// on a private Xvfb as demo-frames uses, read back and written through a temporary name. When
// the picture shows little or nothing of the model, the depth buffer tells so, and the mesh's
// geometry at that time tells why.
//
// Sections, in file order: the usage and the thresholds; files (kindOf, folderOf,
// loadAsTheDemo); the model's geometry at a time (radiusAbout, modelMatrixAt, facingOf); the
// picture's coverage, the View and why a model is not seen; the texture and the framing
// (chooseTexture, frameModel); then the command (addPreviewCommand, previewCommand).
#include "ebr_preview.h"

#include "back_buffer.h"
#include "command_line.h"
#include "demo_assets.h"
#include "demo_textures.h"
#include "gl_window.h"
#include "image_files.h"
#include "intro_scene.h"
#include "mesh.h"
#include "mesh_summary.h"
#include "output_file.h"
#include "regular_file.h"
#include "texture.h"
#include "timeline.h"
#include "xvfb_server.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const char* kProgram = "ebr-tool preview";

const char* usage =
    "usage: ebr-tool preview FILE.ebr OUT.png [--texture FILE] [--t T] [--fit]\n"
    "  Draws the mesh at 800 x 600 as the intro draws its model: sphere-mapped with the\n"
    "  texture (default: \"current2.jpg\" in this folder, else the demo's own sunset picture),\n"
    "  200 units ahead, turned 30 x T degrees about (1, 1, 1) (T defaults to 0), and scaled\n"
    "  about its origin so that it fits the view. OUT ending in .png is a PNG, else a JPEG.\n"
    "  When little or nothing of the model shows, a line on stderr says why and what to try.\n"
    "  --fit  frame the model instead: turned about the centre of its bounds and scaled to\n"
    "         fit its own size, wherever it lies (not the intro's view)\n";

// A fraction of the view height that the model's bounding sphere fills, leaving a margin.
constexpr float fitFraction = 0.9f;
// A picture in which the model covers less than this share of the pixels shows next to nothing.
constexpr double nearlyEmptyShare = 0.01;
// Times tried over a turn for one at which faces point at the camera.
constexpr int turnSamples = 120;
// A model fitted to its turn about the origin that spans less than this share of the fit is
// small because it lies far from the origin.
constexpr double farShare = 0.2;

// "PNG", "JPEG", or "" for anything else, from the first bytes.
std::string kindOf(const std::string& path) {
    unsigned char head[8] = {0};
    FILE* f = openRegularFile(path.c_str());
    if (!f) return "";
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (got == 8 && std::memcmp(head, png, 8) == 0) return "PNG";
    if (got >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff) return "JPEG";
    return "";
}

// Where a file name's folder ends ("" for a bare name).
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Loads a texture file as the demo loads a file of that name from its data folder: from
// inside its folder, by its bare name. Empty, with `error` set, when the demo's loader would
// not read it.
std::unique_ptr<Texture> loadAsTheDemo(const std::string& path, std::string& error) {
    const std::string kind = kindOf(path);
    const std::string name = path.substr(folderOf(path).size());
    if (kind.empty()) {
        error = path + ": not a JPEG or PNG file";
        return nullptr;
    }
    if ((kind == "PNG") != isPngPath(name.c_str())) {
        error = path + ": a " + kind + " file, but the demo reads a file named \"" + name + "\" as " +
                (kind == "PNG" ? "a JPEG" : "a PNG") + " (by the text after its first '.')";
        return nullptr;
    }
    const int here = open(".", O_RDONLY | O_DIRECTORY);
    const std::string folder = folderOf(path);
    if (here < 0 || (!folder.empty() && chdir(folder.c_str()) != 0)) {
        error = path + ": cannot enter its folder: " + std::strerror(errno);
        if (here >= 0) close(here);
        return nullptr;
    }
    auto texture = std::make_unique<Texture>(name.c_str());
    const bool back = fchdir(here) == 0;
    close(here);
    if (!back) {
        error = std::string("cannot return to the working folder: ") + std::strerror(errno);
        return nullptr;
    }
    if (texture->textureName == 0) {
        error = path + ": the texture did not load";
        return nullptr;
    }
    return texture;
}

// The largest distance of a vertex from `centre`.
float radiusAbout(const std::vector<std::unique_ptr<MeshPart>>& parts, Vec3 centre) {
    double most = 0.0;
    for (const auto& part : parts)
        for (int32_t j = 0; j < part->vertexCount; ++j) {
            const Vec3 p = part->positions[j];
            const double dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
            most = std::max(most, dx * dx + dy * dy + dz * dz);
        }
    return static_cast<float>(std::sqrt(most));
}

// The modelview matrix (GL's, column by column) that the model is drawn with at time t, from
// the intro's own placement after its view.
struct ModelMatrix {
    float m[16];
};
ModelMatrix modelMatrixAt(float t, float scale, Vec3 pivot) {
    ModelMatrix matrix;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    placeIntroModel(t, scale, pivot);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix.m);
    glPopMatrix();
    return matrix;
}

// Points and directions in double precision, for the facing of triangles.
using Point = std::array<double, 3>;
Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point crossOf(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// How the triangles stand to the camera, which sits at the origin of the view.
struct Facing {
    long withArea = 0;      // triangles whose corners do not lie on one line
    long towardCamera = 0;  // of those, the ones GL draws: counter-clockwise on screen
    double shown = 0.0;     // their area as the camera sees it, over their distance squared
};
Facing facingOf(const std::vector<std::unique_ptr<MeshPart>>& parts, const ModelMatrix& matrix) {
    const float* m = matrix.m;
    auto toView = [m](const Point& p) {
        return Point{m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                     m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
    };
    Facing facing;
    for (const auto& part : parts) {
        const uint32_t count = static_cast<uint32_t>(std::max(part->vertexCount, 0));
        for (int32_t i = 0; i < part->triangleCount; ++i) {
            const uint32_t* corner = &part->indices[3 * static_cast<size_t>(i)];
            if (corner[0] >= count || corner[1] >= count || corner[2] >= count) continue;
            Point p[3];
            for (int k = 0; k < 3; ++k) {
                const Vec3 v = part->positions[corner[k]];
                p[k] = Point{v.x, v.y, v.z};
            }
            if (crossOf(minus(p[1], p[0]), minus(p[2], p[0])) == Point{}) continue;
            ++facing.withArea;
            // Front-facing (GL's counter-clockwise default) when the normal of the corners' turn
            // points toward the eye at the view's origin.
            const Point a = toView(p[0]);
            const double toward = -dot(crossOf(minus(toView(p[1]), a), minus(toView(p[2]), a)), a);
            if (toward <= 0.0) continue;
            ++facing.towardCamera;
            const double distance = std::sqrt(dot(a, a));
            facing.shown += toward / (2.0 * distance * distance * distance);
        }
    }
    return facing;
}

// Pixels of the last drawing that the model covers: where the depth buffer, cleared to the far
// end, holds something nearer. Whatever colours the texture gives it.
long coveredPixels(int width, int height) {
    std::vector<float> depth(static_cast<size_t>(width) * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return std::count_if(depth.begin(), depth.end(), [](float d) { return d < 1.0f; });
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// What is seen of the model, and how it was placed, for telling why a picture came out empty.
struct View {
    float t = 0.0f;
    float scale = 1.0f;
    Vec3 pivot{0.0f, 0.0f, 0.0f};
    bool fit = false;
    long covered = 0;  // pixels
};

// One line on why the model is not seen in the picture, and what to try; empty when it is.
std::string whyNotSeen(const std::vector<std::unique_ptr<MeshPart>>& parts, const MeshBounds& bounds,
                       const View& view) {
    const long pixels = static_cast<long>(screenWidth) * screenHeight;
    if (view.covered >= nearlyEmptyShare * pixels) return "";
    const std::string at = " at t = " + number(view.t) + ": ";
    const std::string what = view.covered == 0 ? "nothing visible" + at
                                               : "only " + std::to_string(view.covered) + " pixel(s) drawn" + at;
    const Facing facing = facingOf(parts, modelMatrixAt(view.t, view.scale, view.pivot));
    if (facing.withArea == 0)
        return what + "all its faces have zero area (the corners of each triangle lie on one line), so there "
                      "is no surface to draw; look at the model in the program that made it";
    // Turned about its origin, a model far from it is fitted to that whole turn.
    const Vec3 centre{(bounds.low.x + bounds.high.x) / 2, (bounds.low.y + bounds.high.y) / 2,
                      (bounds.low.z + bounds.high.z) / 2};
    const double distance = std::sqrt(static_cast<double>(centre.x) * centre.x +
                                      static_cast<double>(centre.y) * centre.y +
                                      static_cast<double>(centre.z) * centre.z);
    const float size = radiusAbout(parts, centre);
    if (!view.fit && size < farShare * bounds.radius)
        return what + "the model's centre lies " + number(distance) + " units from the origin, " +
               number(std::round(distance / std::max(size, 1e-30f))) +
               " times its own radius, and the intro turns it about the origin: fitted to that "
               "turn, it shows as a speck; use from-obj --center, or --fit";
    if (facing.towardCamera == 0) {
        // The time, within one turn from now, at which the camera sees most of the surface.
        float best = view.t;
        double most = 0.0;
        for (int k = 1; k < turnSamples; ++k) {
            const float t = view.t + introTurnSeconds() * static_cast<float>(k) / turnSamples;
            const double shown = facingOf(parts, modelMatrixAt(t, view.scale, view.pivot)).shown;
            if (shown > most) {
                most = shown;
                best = t;
            }
        }
        const bool never = most == 0.0;
        std::vector<const MeshPart*> all;
        for (const auto& part : parts) all.push_back(part.get());
        const long open = openEdges(all);
        const bool loose = open >= 3 * facing.withArea;  // no face shares an edge
        std::string why = what + "every face points away from the camera";
        why += never ? " at every time of its turn" : " at this time";
        if (loose)
            why += ": its faces are one-sided, and the camera sees their backs";
        else if (open > 0)
            why += ": the model is open (along " + std::to_string(open) +
                   " edge(s)), and the camera sees the backs of its one-sided faces";
        std::vector<std::string> tries;
        if (!never) tries.push_back("try --t " + number(std::round(best * 10) / 10));
        if (never || open == 0 || loose) tries.push_back("reverse the winding of its faces");
        if (!never && open > 0 && !loose) tries.push_back("close the model");
        if (loose) tries.push_back("add each face wound the other way too, to be seen from both sides");
        else if (open > 0) tries.push_back("give it faces wound the other way for its inside");
        why += "; ";
        for (size_t i = 0; i < tries.size(); ++i)
            why += (i == 0 ? "" : i + 1 == tries.size() ? ", or " : ", ") + tries[i];
        return why;
    }
    return what + "the faces that point at the camera cover no more than that at this scale; try another --t" +
           std::string(view.fit ? "" : ", or --fit");
}

// The texture to draw with: the one named, else the demo's in the working folder, else the
// demo's own painted picture, written for the moment under a temporary name beside the output
// (`painted`, gone with it). Empty, or the error line's text.
std::string chooseTexture(const PreviewRequest& request, std::string& texturePath,
                          std::unique_ptr<OutputFile>& painted) {
    if (!request.texture.empty()) {
        texturePath = request.texture;
        const std::string textureRefusal = regularFileRefusal(texturePath.c_str());
        return textureRefusal.empty() ? "" : texturePath + ": " + textureRefusal;
    }
    if (regularFileRefusal(demo_file::current2).empty()) {
        texturePath = demo_file::current2;
        return "";
    }
    painted = std::make_unique<OutputFile>(folderOf(request.out) + demo_file::current2);
    if (!writePicture(painted->temporary().c_str(), paintSunsetReflection()))
        return "cannot write a temporary texture beside " + request.out;
    texturePath = painted->temporary();
    return "";
}

// Places the model in the view: the intro's view fits the model's whole turn about its origin;
// --fit its own bounds, about their centre. Sets the view's pivot and scale and returns the
// radius fitted, not positive when the model is one point and there is nothing to frame.
float frameModel(const Mesh& mesh, const MeshBounds& bounds, View& view) {
    float fitted = bounds.radius;
    if (view.fit) {
        view.pivot = Vec3{(bounds.low.x + bounds.high.x) / 2, (bounds.low.y + bounds.high.y) / 2,
                          (bounds.low.z + bounds.high.z) / 2};
        fitted = radiusAbout(mesh.parts, view.pivot);
        if (!(fitted > 0.0f)) return fitted;
    }
    view.scale = fitFraction * introVisibleRadius() / fitted;
    return fitted;
}

}  // namespace

CLI::App* addPreviewCommand(CLI::App& tool, PreviewRequest& request) {
    CLI::App* command = tool.add_subcommand("preview");
    setUpCommand(*command, usage);
    command->add_option("FILE.ebr", request.mesh)->required();
    command->add_option("OUT.png", request.out)->required();
    command->add_option("--texture", request.texture);
    command->add_option("--t", request.t)->check(numberCheck("a number of seconds", [](double) { return true; }));
    command->add_flag("--fit", request.fit);
    return command;
}

int previewCommand(const PreviewRequest& request) {
    const std::string& meshPath = request.mesh;
    const std::string& outPath = request.out;
    const float t = request.t;

    OutputFile out(outPath);
    if (!out.ready(kProgram)) return kFailure;
    const std::string meshRefusal = regularFileRefusal(meshPath.c_str());
    if (!meshRefusal.empty()) return fail(kProgram, meshPath + ": " + meshRefusal);

    std::string texturePath;
    std::unique_ptr<OutputFile> painted;
    const std::string textureError = chooseTexture(request, texturePath, painted);
    if (!textureError.empty()) return fail(kProgram, textureError);

    progress("starting a private X server");
    const bool privateServer = XvfbServer::startForDrawing(kProgram);
    GLWindow window(screenWidth, screenHeight, 32, privateServer, "ebr-tool");
    if (!window.hrc) return fail(kProgram, "no GL context");

    progress("reading " + meshPath);
    Mesh mesh(meshPath.c_str());  // faults come out as the demo's own stderr line
    std::string error;
    std::unique_ptr<Texture> texture = loadAsTheDemo(texturePath, error);
    if (!texture) return fail(kProgram, error);

    const MeshBounds bounds = meshBounds(mesh.parts);
    long triangles = 0;
    for (const auto& part : mesh.parts) triangles += part->triangleCount;
    if (triangles == 0) return fail(kProgram, meshPath + ": no triangles to draw");
    if (!std::isfinite(bounds.radius) || !(bounds.radius > 0.0f))
        return fail(kProgram, meshPath + ": its positions have no finite size to fit to the view");
    View view;
    view.t = t;
    view.fit = request.fit;
    const float fitted = frameModel(mesh, bounds, view);
    if (!(fitted > 0.0f))
        return fail(kProgram, meshPath + ": all its positions are one point; there is nothing to frame");

    progress("drawing");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setIntroView();
    glColor3ub(255, 255, 255);
    drawIntroModel(t, mesh, *texture, view.scale, view.pivot);
    const Picture picture = readBackBuffer(screenWidth, screenHeight);
    view.covered = coveredPixels(screenWidth, screenHeight);

    if (!writePicture(out.temporary().c_str(), picture) || !out.commit(kProgram)) return kFailure;
    progress("");
    if (view.fit)
        std::printf("%s: %s at t = %g, framed to fit (not the intro's view): turned about its centre (%g, %g, %g), "
                    "radius %g about it, scale %g\n",
                    outPath.c_str(), meshPath.c_str(), t, view.pivot.x, view.pivot.y, view.pivot.z, fitted,
                    view.scale);
    else
        std::printf("%s: %s at t = %g, scale %g (radius %g about its origin; the intro shows a radius of up to "
                    "%g whole)\n",
                    outPath.c_str(), meshPath.c_str(), t, view.scale, bounds.radius, introVisibleRadius());
    const std::string why = whyNotSeen(mesh.parts, bounds, view);
    if (!why.empty()) std::fprintf(stderr, "ebr-tool preview: %s: %s\n", meshPath.c_str(), why.c_str());
    return kSuccess;
}
