// Every mesh and texture the demo draws, each named by its file, loaded in member order at
// construction and released in exact reverse at destruction. Needs a current GL context.
// Also the one list of the files a data folder holds for the demo, for the tools that check
// a folder before they draw from it.
#pragma once

#include "mesh.h"
#include "texture.h"
#include "timeline.h"

#include <vector>

// The name of each mesh and texture file, written once.
namespace demo_file {
constexpr const char* b2 = "b2.ebr";
constexpr const char* box = "box.ebr";
constexpr const char* current2 = "current2.jpg";
constexpr const char* hisphere = "hisphere.ebr";
constexpr const char* red = "red.png";
constexpr const char* ledd = "ledd.ebr";
constexpr const char* brvnet01 = "brvnet01.png";
constexpr const char* zkube = "zkube.ebr";
constexpr const char* star = "star.png";
constexpr const char* blue = "blue.jpg";
constexpr const char* smult = "smult.ebr";
constexpr const char* texture = "texture.jpg";
constexpr const char* brvbth02 = "brvbth02.PNG";
constexpr const char* okube = "okube.ebr";
constexpr const char* macgyver = "macgyver.jpg";
constexpr const char* tvshop = "tvshop.jpg";
}  // namespace demo_file

// Every file the demo reads from its data folder, each once, in the order it first reads
// them: the asset set's, then the music.
constexpr const char* demoDataFiles[] = {
    demo_file::b2,    demo_file::box,     demo_file::current2, demo_file::hisphere, demo_file::red,
    demo_file::ledd,  demo_file::brvnet01, demo_file::zkube,   demo_file::star,     demo_file::blue,
    demo_file::smult, demo_file::texture, demo_file::brvbth02, demo_file::okube,    demo_file::macgyver,
    demo_file::tvshop, musicFile};

struct DemoAssets {
    DemoAssets() = default;
    DemoAssets(const DemoAssets&) = delete;
    DemoAssets& operator=(const DemoAssets&) = delete;

    // Members in load order; C++ destroys them in the reverse order.
    Mesh b2{demo_file::b2};
    Mesh box1{demo_file::box};
    Mesh box2{demo_file::box};
    Texture current2{demo_file::current2};
    Mesh hisphere{demo_file::hisphere};
    Texture red{demo_file::red};
    Mesh ledd{demo_file::ledd};
    Texture brvnet01{demo_file::brvnet01};
    Mesh zkube{demo_file::zkube};
    Texture star{demo_file::star};
    Texture blue{demo_file::blue};
    Mesh smult{demo_file::smult};
    Texture texture{demo_file::texture};
    Texture brvbth02{demo_file::brvbth02};
    Mesh okube{demo_file::okube};
    Texture macgyver{demo_file::macgyver};
    Texture tvshop{demo_file::tvshop};
};

// Each member of the set with the file it is read from, for the tools that load one file again
// (box.ebr fills two meshes). Keep in step with the members above.
struct DemoMeshSlot {
    const char* file;
    Mesh DemoAssets::*member;
};
struct DemoTextureSlot {
    const char* file;
    Texture DemoAssets::*member;
};
constexpr DemoMeshSlot demoMeshSlots[] = {
    {demo_file::b2, &DemoAssets::b2},         {demo_file::box, &DemoAssets::box1},
    {demo_file::box, &DemoAssets::box2},      {demo_file::hisphere, &DemoAssets::hisphere},
    {demo_file::ledd, &DemoAssets::ledd},     {demo_file::zkube, &DemoAssets::zkube},
    {demo_file::smult, &DemoAssets::smult},   {demo_file::okube, &DemoAssets::okube},
};
constexpr DemoTextureSlot demoTextureSlots[] = {
    {demo_file::current2, &DemoAssets::current2}, {demo_file::red, &DemoAssets::red},
    {demo_file::brvnet01, &DemoAssets::brvnet01}, {demo_file::star, &DemoAssets::star},
    {demo_file::blue, &DemoAssets::blue},         {demo_file::texture, &DemoAssets::texture},
    {demo_file::brvbth02, &DemoAssets::brvbth02}, {demo_file::macgyver, &DemoAssets::macgyver},
    {demo_file::tvshop, &DemoAssets::tvshop},
};

// The set's picture files in its load order, for decoding them ahead (PicturePrefetch).
inline std::vector<const char*> demoPictureFiles() {
    std::vector<const char*> files;
    for (const DemoTextureSlot& slot : demoTextureSlots) files.push_back(slot.file);
    return files;
}
