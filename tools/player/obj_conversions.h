// With --watch-obj, a maker's NAME.obj saved beside the demo's mesh NAME.ebr is converted into
// it by ebr-tool from-obj's own converter (convertObjToEbr, its default options), on a thread
// of its own so that the picture and the music go on while a big model is read and split. The
// new NAME.ebr is renamed into place complete, so the player's watch sees it saved and reloads
// the mesh; a conversion that fails leaves NAME.ebr, and so the mesh, as it was.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The demo's mesh file that `fileName` (a bare name) is the OBJ source of: "hisphere.ebr" for
// "hisphere.obj"; empty for any other name.
std::string meshForObj(const std::string& fileName);
// Every OBJ name that meshForObj answers, for a look at the whole folder.
std::vector<std::string> objSources();

class ObjConversions {
public:
    ObjConversions() = default;
    // Waits for nothing: a conversion still running when the player ends is left to end with
    // the process (its temporary file is removed at exit, and NAME.ebr is untouched).
    ~ObjConversions();
    ObjConversions(const ObjConversions&) = delete;
    ObjConversions& operator=(const ObjConversions&) = delete;

    // Converts `objName` (in the working folder) into its mesh file: at once when no
    // conversion runs, else after it; saved again meanwhile, it is converted once more.
    void convert(const std::string& objName);
    // One notice line for each conversion ended since the last call, in order: "converted
    // hisphere.obj to hisphere.ebr: 1 part, 482 vertices, 960 triangles", followed by the
    // converter's warnings; or the converter's error ("hisphere.obj: line 7: ...") followed by
    // "; the previous mesh stays". Never waits.
    std::vector<std::string> ended();

private:
    // What the worker shares with the player's loop; the worker holds it too, so that one
    // left running as the player ends never reaches into a gone object.
    struct Shared {
        std::mutex mutex;
        bool running = false;
        std::vector<std::string> ended;
    };
    // The next waiting conversion, when the worker has ended; with shared_->mutex held.
    void startNext();

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread worker_;
    std::vector<std::string> waiting_;  // OBJ names to convert next, each once
};
