// The preview sub-command: the intro's view and model drawing with another mesh and texture,
// on a private Xvfb as demo-frames uses, read back and written through a temporary name.
#include "ebr_preview.h"

#include "back_buffer.h"
#include "command_args.h"
#include "demo_textures.h"
#include "gl_window.h"
#include "image_files.h"
#include "intro_scene.h"
#include "mesh.h"
#include "mesh_summary.h"
#include "output_file.h"
#include "texture.h"
#include "timeline.h"
#include "xvfb_server.h"

#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* usage =
    "usage: ebr-tool preview FILE.ebr OUT.png [--texture FILE] [--t T]\n"
    "  Draws the mesh at 800 x 600 as the intro draws its model: sphere-mapped with the\n"
    "  texture (default: \"current2.jpg\" in this folder, else the demo's own sunset picture),\n"
    "  200 units ahead, turned 30 x T degrees about (1, 1, 1) (T defaults to 0), and scaled\n"
    "  about its origin so that it fits the view. OUT ending in .png is a PNG, else a JPEG.\n";

// A fraction of the view height that the model's bounding sphere fills, leaving a margin.
constexpr float fitFraction = 0.9f;

// "PNG", "JPEG", or "" for anything else, from the first bytes.
std::string kindOf(const std::string& path) {
    unsigned char head[8] = {0};
    FILE* f = std::fopen(path.c_str(), "rb");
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

}  // namespace

int previewCommand(int argc, char** argv, int first) {
    CommandArgs args("preview", argc, argv, first, {}, {"--texture", "--t"});
    int status = 0;
    if (args.ends(usage, 2, 2, status)) return status;
    const std::string meshPath = args.operands[0], outPath = args.operands[1];
    float t = 0.0f;
    if (args.values.count("--t") && !parseFloat(args.values.at("--t"), t))
        return fail("preview", "--t needs a number of seconds, not " + args.values.at("--t"));

    OutputFile out(outPath);
    if (!out.ready("ebr-tool preview")) return 1;
    struct stat info;
    if (stat(meshPath.c_str(), &info) != 0) return fail("preview", meshPath + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail("preview", meshPath + ": is a folder");
    if (FILE* f = std::fopen(meshPath.c_str(), "rb")) std::fclose(f);
    else return fail("preview", meshPath + ": cannot open: " + std::strerror(errno));

    // The texture: the one named, else the demo's, else the demo's own painted picture,
    // written for the moment under a temporary name.
    std::string texturePath;
    std::unique_ptr<OutputFile> painted;
    if (args.values.count("--texture")) {
        texturePath = args.values.at("--texture");
        if (stat(texturePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return fail("preview", texturePath + ": no such file");
    } else if (stat("current2.jpg", &info) == 0 && S_ISREG(info.st_mode)) {
        texturePath = "current2.jpg";
    } else {
        painted = std::make_unique<OutputFile>(folderOf(outPath) + "current2.jpg");
        if (!writePicture(painted->temporary().c_str(), paintSunsetReflection()))
            return fail("preview", "cannot write a temporary texture beside " + outPath);
        texturePath = painted->temporary();
    }

    // A tool must never wait on a message box nobody can see.
    setenv("DEMO_MSGBOX", "stderr", 0);
    progress("starting a private X server");
    const bool privateServer = XvfbServer::shared().ok();
    if (!privateServer) std::fprintf(stderr, "ebr-tool preview: no private Xvfb; using DISPLAY as set\n");
    GLWindow window(screenWidth, screenHeight, 32, privateServer, "ebr-tool");
    if (!window.hrc) return fail("preview", "no GL context");

    progress("reading " + meshPath);
    Mesh mesh(meshPath.c_str());  // faults come out as the demo's own stderr line
    std::string error;
    std::unique_ptr<Texture> texture = loadAsTheDemo(texturePath, error);
    if (!texture) return fail("preview", error);

    const MeshBounds bounds = meshBounds(mesh.parts);
    long triangles = 0;
    for (const auto& part : mesh.parts) triangles += part->triangleCount;
    if (triangles == 0) return fail("preview", meshPath + ": no triangles to draw");
    if (!std::isfinite(bounds.radius) || !(bounds.radius > 0.0f))
        return fail("preview", meshPath + ": its positions have no finite size to fit to the view");
    const float scale = fitFraction * introVisibleRadius() / bounds.radius;

    progress("drawing");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setIntroView();
    glColor3ub(255, 255, 255);
    drawIntroModel(t, mesh, *texture, scale);
    const Picture picture = readBackBuffer(screenWidth, screenHeight);

    if (!writePicture(out.temporary().c_str(), picture) || !out.commit("ebr-tool preview")) return 1;
    progress("");
    std::printf("%s: %s at t = %g, scale %g (radius %g about its origin; the intro shows a radius of up to "
                "%g whole)\n",
                outPath.c_str(), meshPath.c_str(), t, scale, bounds.radius, introVisibleRadius());
    return 0;
}
