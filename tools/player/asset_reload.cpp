// Reloading one asset: a fresh Mesh or Texture from the file, swapped into place when it loaded.
#include "asset_reload.h"

#include "texture.h"

#include <utility>

namespace {

struct MeshSlot {
    const char* file;
    Mesh DemoAssets::*member;
};
struct TextureSlot {
    const char* file;
    Texture DemoAssets::*member;
};

constexpr MeshSlot kMeshes[] = {
    {demo_file::b2, &DemoAssets::b2},         {demo_file::box, &DemoAssets::box1},
    {demo_file::box, &DemoAssets::box2},      {demo_file::hisphere, &DemoAssets::hisphere},
    {demo_file::ledd, &DemoAssets::ledd},     {demo_file::zkube, &DemoAssets::zkube},
    {demo_file::smult, &DemoAssets::smult},   {demo_file::okube, &DemoAssets::okube},
};
constexpr TextureSlot kTextures[] = {
    {demo_file::current2, &DemoAssets::current2}, {demo_file::red, &DemoAssets::red},
    {demo_file::brvnet01, &DemoAssets::brvnet01}, {demo_file::star, &DemoAssets::star},
    {demo_file::blue, &DemoAssets::blue},         {demo_file::texture, &DemoAssets::texture},
    {demo_file::brvbth02, &DemoAssets::brvbth02}, {demo_file::macgyver, &DemoAssets::macgyver},
    {demo_file::tvshop, &DemoAssets::tvshop},
};

}  // namespace

bool isReloadableAsset(const std::string& fileName) {
    for (const MeshSlot& slot : kMeshes)
        if (fileName == slot.file) return true;
    for (const TextureSlot& slot : kTextures)
        if (fileName == slot.file) return true;
    return false;
}

bool reloadAsset(DemoAssets& assets, const std::string& fileName, std::string& message) {
    bool first = true;
    for (const MeshSlot& slot : kMeshes) {
        if (fileName != slot.file) continue;
        // box.ebr fills both box meshes: each takes a copy of its own, read again.
        Mesh fresh(slot.file);
        if (first && fresh.partCount == 0) {
            message = fileName + ": no model loaded (see the terminal); the previous one stays";
            return false;
        }
        first = false;
        Mesh& mesh = assets.*slot.member;
        std::swap(mesh.parts, fresh.parts);
        std::swap(mesh.partCount, fresh.partCount);
    }
    if (!first) return true;
    for (const TextureSlot& slot : kTextures) {
        if (fileName != slot.file) continue;
        Texture fresh(slot.file);
        if (fresh.textureName == 0) {
            message = fileName + ": picture not loaded (see the terminal); the previous one stays";
            return false;
        }
        Texture& texture = assets.*slot.member;
        std::swap(texture.textureName, fresh.textureName);
        std::swap(texture.width, fresh.width);
        std::swap(texture.height, fresh.height);
        return true;
    }
    message = fileName + ": not one of the demo's files";
    return false;
}
