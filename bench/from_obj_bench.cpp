// ebr-tool from-obj on a 1-million-triangle OBJ that this program writes first (a torus of
// 500 × 1000 quads with texture coordinates and seams), against tinyobjloader's own parse of
// the same file: the conversion should add little beyond the parse.
// Then the time one face of many corners takes to split into triangles, shaped as the worst
// case of the sweep (a star of spikes) and convex, up to the reader's cap. Then ebr-tool
// from-obj on hostile faces (stars crossing themselves up to fifty million times, many faces
// of them) and on legal ones near the budget for the sweep: each converts or is refused, and
// within 10 s.
// Usage: from_obj_bench [runs]   (default 3; each figure is the median of the runs)
#include "ebr_writer.h"
#include "monotonic_clock.h"
#include "obj_import.h"
#include "polygon_triangulation.h"
#include "scratch_dir.h"
#include "test_meshes.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace {

// CPU seconds of this process (RUSAGE_SELF) or of its finished children (RUSAGE_CHILDREN):
// on a machine shared with other builds these vary far less than wall time.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Page faults of this process or of its finished children: filling fresh memory a page at a
// time is much of a whole program's cost.
long pageFaults(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

struct Timing {
    double wall, cpu;
    long faults;
};

Timing measure(int who, const std::function<void()>& f) {
    const double wall = monotonicSeconds(), cpu = cpuSeconds(who);
    const long faults = pageFaults(who);
    f();
    return {monotonicSeconds() - wall, cpuSeconds(who) - cpu, pageFaults(who) - faults};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    ScratchDir dir;
    const std::string obj = dir.path("torus.obj"), ebr = dir.path("torus.ebr");
    const double start = monotonicSeconds();
    if (!writeTorusObj(obj, 500, 1000)) {
        std::fprintf(stderr, "from_obj_bench: cannot write %s\n", obj.c_str());
        return 1;
    }
    std::ifstream probe(obj, std::ios::binary | std::ios::ate);
    std::printf("OBJ: 500 x 1000 quads = 1000000 triangles, %.1f MB, written in %.2f s\n",
                static_cast<double>(probe.tellg()) / 1e6, monotonicSeconds() - start);

    // The three are interleaved run by run, so that a burst of load on the machine falls on
    // all of them alike.
    size_t parsedTriangles = 0, vertices = 0, triangles = 0;
    std::vector<double> parseWall, parseCpu, convertWall, convertCpu, toolWall, toolCpu, toolFaults;
    const std::string command = "'" EBR_TOOL "' from-obj '" + obj + "' '" + ebr + "' >/dev/null 2>&1";
    for (int run = 0; run < runs; ++run) {
        const Timing parse = measure(RUSAGE_SELF, [&] {
            std::ifstream in(obj, std::ios::binary);
            tinyobj::attrib_t attrib;
            std::vector<tinyobj::shape_t> shapes;
            std::vector<tinyobj::material_t> materials;
            std::string warn, err;
            tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, nullptr, true, false);
            parsedTriangles = shapes.empty() ? 0 : shapes[0].mesh.indices.size() / 3;
        });
        const Timing convert = measure(RUSAGE_SELF, [&] {
            const ObjImport model = importObj(obj.c_str());
            if (!model.ok) {
                std::fprintf(stderr, "from_obj_bench: %s\n", model.error.c_str());
                std::exit(1);
            }
            vertices = model.parts[0].vertices.size();
            triangles = model.parts[0].indices.size() / 3;
            writeEbr(ebr.c_str(), model.parts);
        });
        const Timing tool = measure(RUSAGE_CHILDREN, [&] {
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "from_obj_bench: ebr-tool failed\n");
        });
        parseWall.push_back(parse.wall);
        parseCpu.push_back(parse.cpu);
        convertWall.push_back(convert.wall);
        convertCpu.push_back(convert.cpu);
        toolWall.push_back(tool.wall);
        toolCpu.push_back(tool.cpu);
        toolFaults.push_back(static_cast<double>(tool.faults));
    }
    const double parse = median(parseCpu);
    std::printf("median of %d run(s)                              wall      CPU   CPU / parse\n", runs);
    std::printf("tinyobjloader parse (stream, triangulated)   %6.3f s  %6.3f s   1.00   (%zu triangles)\n",
                median(parseWall), parse, parsedTriangles);
    std::printf("from-obj in process (parse, convert, write)  %6.3f s  %6.3f s   %.2f   (%zu vertices, %zu triangles)\n",
                median(convertWall), median(convertCpu), median(convertCpu) / parse, vertices, triangles);
    std::printf("ebr-tool from-obj as a program               %6.3f s  %6.3f s   %.2f   (%.0f page faults)\n",
                median(toolWall), median(toolCpu), median(toolCpu) / parse, median(toolFaults));
    std::printf("one face split into triangles                 star CPU   circle CPU\n");
    for (size_t corners : {size_t(1000), size_t(3000), maxPolygonCorners}) {
        std::vector<std::array<double, 3>> star, circle;
        for (size_t i = 0; i < corners; ++i) {
            const double a = 2 * 3.14159265358979323846 * static_cast<double>(i) / static_cast<double>(corners);
            const double r = i % 2 ? 1.0 : 0.9;
            star.push_back({r * std::cos(a), r * std::sin(a), 0});
            circle.push_back({std::cos(a), std::sin(a), 0});
        }
        const Timing spiky = measure(RUSAGE_SELF, [&] { triangulatePolygon(star); });
        const Timing round = measure(RUSAGE_SELF, [&] { triangulatePolygon(circle); });
        std::printf("  %6zu corners                              %6.3f s   %6.3f s\n", corners, spiky.cpu, round.cpu);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of this process: %.0f MB\n", usage.ru_maxrss / 1024.0);

    // Concave quads (a dart) and a face over five positions again and again: shapes whose
    // cost is per face and per repeated corner rather than per crossing.
    std::string darts = "v 0 0 0\nv 2 0 0\nv 1 0.3 0\nv 1 2 0\n";
    for (int f = 0; f < 200000; ++f) darts += "f 1 2 3 4\n";
    std::string fivefold = "v 1 0 0\nv 0.309 0.951 0\nv -0.809 0.588 0\nv -0.809 -0.588 0\nv 0.309 -0.951 0\nf";
    for (int i = 0; i < 10000; ++i) fivefold += " " + std::to_string(1 + i % 5);
    fivefold += "\n";
    const struct {
        const char* what;
        std::string obj;
    } hostile[] = {
        {"star of 999 corners (k = 499)", starFacesObj(999, 499, 1)},
        {"star of 2001 corners (k = 1000)", starFacesObj(2001, 1000, 1)},
        {"star of 9999 corners (k = 4999)", starFacesObj(9999, 4999, 1)},
        {"100 stars of 999 corners (k = 499)", starFacesObj(999, 499, 100)},
        {"100 stars of 999 corners (k = 2)", starFacesObj(999, 2, 100)},
        {"a zigzag of 10000 corners across its teeth", zigzagFaceObj(10000)},
        {"a zigzag of 4000 corners across its teeth", zigzagFaceObj(4000)},
        {"6 faces of 10000 spikes", starFacesObj(10000, 0, 6)},
        {"7 faces of 10000 spikes", starFacesObj(10000, 0, 7)},
        {"200000 concave quads", darts},
        {"a face of 10000 corners over 5 positions", fivefold},
    };
    std::printf("ebr-tool from-obj on hostile faces          result       wall      CPU\n");
    const std::string model = dir.path("hostile.obj"), out = dir.path("hostile.ebr");
    for (const auto& h : hostile) {
        FILE* file = std::fopen(model.c_str(), "w");
        if (!file || std::fwrite(h.obj.data(), 1, h.obj.size(), file) != h.obj.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "from_obj_bench: cannot write %s\n", model.c_str());
            return 1;
        }
        int status = -1;
        const Timing t = measure(RUSAGE_CHILDREN, [&] {
            status = std::system(("'" EBR_TOOL "' from-obj '" + model + "' '" + out + "' >/dev/null 2>&1").c_str());
        });
        const char* result = WIFEXITED(status) && WEXITSTATUS(status) == 0   ? "converted"
                             : WIFEXITED(status) && WEXITSTATUS(status) == 1 ? "refused"
                                                                             : "failed";
        std::printf("  %-42s %-10s %6.2f s %6.2f s%s\n", h.what, result, t.wall, t.cpu,
                    t.wall > 10.0 ? "   over 10 s" : "");
        std::remove(out.c_str());
    }
    return 0;
}
