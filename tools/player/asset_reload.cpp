// Reloading one asset: a fresh Mesh or Texture from the file, swapped into place when it loaded,
// with what the loaders said about the file gathered into the reload's one line.
#include "asset_reload.h"

#include "file_problem.h"
#include "message_box.h"
#include "texture.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

// The most of the loaders' words a notice carries; the terminal gets them all.
constexpr size_t kMaxWords = 600;

std::string boxWords;  // what messageBox was given while a LoaderWords lived

void keepBox(const char* text, const char* caption) {
    if (!boxWords.empty()) boxWords += '\n';
    boxWords += std::string(caption) + ": " + text;
}

// While it lives, what the loaders write on stderr and show through messageBox is kept instead
// of shown; words() then writes the stderr part to the terminal after all and gives the whole.
class LoaderWords {
public:
    LoaderWords() {
        boxWords.clear();
        previousSink_ = routeMessageBoxes(keepBox);
        std::fflush(stderr);
        kept_ = std::tmpfile();
        saved_ = kept_ ? dup(STDERR_FILENO) : -1;
        if (saved_ >= 0) dup2(fileno(kept_), STDERR_FILENO);
    }
    ~LoaderWords() {
        restore();
        if (kept_) std::fclose(kept_);
    }
    LoaderWords(const LoaderWords&) = delete;
    LoaderWords& operator=(const LoaderWords&) = delete;

    // The words as one line, each of their lines after the file's name (when they start with
    // it) joined by a space, cut to kMaxWords characters.
    std::string words(const std::string& fileName) {
        restore();
        std::string all = boxWords, line, joined;
        if (kept_) {
            std::rewind(kept_);
            char chunk[4096];
            for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, kept_)) > 0;) {
                std::fwrite(chunk, 1, got, stderr);
                if (all.size() < 2 * kMaxWords) all.append(chunk, got);
            }
            std::fflush(stderr);
        }
        const std::string prefix = fileName + ": ";
        for (size_t at = 0; at <= all.size();) {
            size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            line = all.substr(at, end - at);
            at = end + 1;
            if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
            if (line.empty()) continue;
            joined += (joined.empty() ? "" : " ") + line;
        }
        if (joined.size() > kMaxWords) joined = joined.substr(0, kMaxWords) + "...";
        return joined;
    }

private:
    void restore() {
        if (restored_) return;
        restored_ = true;
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
        routeMessageBoxes(previousSink_);
    }

    MessageSink previousSink_ = nullptr;
    std::FILE* kept_ = nullptr;
    int saved_ = -1;
    bool restored_ = false;
};

}  // namespace

bool isReloadableAsset(const std::string& fileName) {
    for (const DemoMeshSlot& slot : demoMeshSlots)
        if (fileName == slot.file) return true;
    for (const DemoTextureSlot& slot : demoTextureSlots)
        if (fileName == slot.file) return true;
    return false;
}

namespace {

// Loads the file into its members; false when it gave nothing (the members as they were).
bool loadInPlace(DemoAssets& assets, const std::string& fileName) {
    bool first = true;
    for (const DemoMeshSlot& slot : demoMeshSlots) {
        if (fileName != slot.file) continue;
        // box.ebr fills both box meshes: each takes a copy of its own, read again.
        Mesh fresh(slot.file);
        if (first && fresh.partCount == 0) return false;
        first = false;
        assets.*slot.member = std::move(fresh);
    }
    if (!first) return true;
    for (const DemoTextureSlot& slot : demoTextureSlots) {
        if (fileName != slot.file) continue;
        Texture fresh(slot.file);
        if (fresh.textureName == 0) return false;
        assets.*slot.member = std::move(fresh);
        return true;
    }
    return false;
}

}  // namespace

bool reloadAsset(DemoAssets& assets, const std::string& fileName, std::string& message) {
    if (!isReloadableAsset(fileName)) {
        message = fileName + ": not one of the demo's files";
        return false;
    }
    const std::string stays = "; the previous one stays";
    const std::string problem = fileProblem(fileName.c_str());
    if (!problem.empty()) {
        message = fileName + ": " + problem + stays;
        return false;
    }
    LoaderWords said;
    const bool loaded = loadInPlace(assets, fileName);
    const std::string words = said.words(fileName);
    if (loaded)
        message = "reloaded " + fileName + (words.empty() ? "" : ": " + words);
    else
        message = fileName + ": " + (words.empty() ? std::string("nothing in it loaded") : words) + stays;
    return loaded;
}
