// Reloading one asset: a fresh Mesh or Texture from the file, swapped into place when it loaded.
#include "asset_reload.h"

#include "texture.h"

#include <utility>

bool isReloadableAsset(const std::string& fileName) {
    for (const DemoMeshSlot& slot : demoMeshSlots)
        if (fileName == slot.file) return true;
    for (const DemoTextureSlot& slot : demoTextureSlots)
        if (fileName == slot.file) return true;
    return false;
}

bool reloadAsset(DemoAssets& assets, const std::string& fileName, std::string& message) {
    bool first = true;
    for (const DemoMeshSlot& slot : demoMeshSlots) {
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
    for (const DemoTextureSlot& slot : demoTextureSlots) {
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
