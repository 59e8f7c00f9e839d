// ObjConversions: one worker thread at a time, started for the next waiting name as the
// previous one ends; the notices are made on the worker and taken by the player's loop.
#include "obj_conversions.h"

#include "demo_assets.h"
#include "obj_to_ebr.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

std::string meshForObj(const std::string& fileName) {
    for (const DemoMeshSlot& slot : demoMeshSlots) {
        const std::string mesh = slot.file;
        if (fileName == mesh.substr(0, mesh.rfind('.')) + ".obj") return mesh;
    }
    return "";
}

std::vector<std::string> objSources() {
    std::vector<std::string> names;
    for (const DemoMeshSlot& slot : demoMeshSlots) {
        const std::string mesh = slot.file;
        const std::string obj = mesh.substr(0, mesh.rfind('.')) + ".obj";
        if (std::find(names.begin(), names.end(), obj) == names.end()) names.push_back(obj);
    }
    return names;
}

namespace {

constexpr int kWorkerNice = 10;

// One conversion, on the worker: its notice line.
std::string convertedNotice(const std::string& objName) {
    const std::string mesh = meshForObj(objName);
    const ObjToEbr converted = convertObjToEbr(objName, mesh, ObjImportOptions{}, "demo-player");
    if (!converted.ok)
        return (converted.error.empty() ? mesh + " cannot be written" : converted.error) + "; the previous mesh stays";
    std::string notice = "converted " + objName + " to " + mesh + ": " + std::to_string(converted.parts) +
                         (converted.parts == 1 ? " part, " : " parts, ") + std::to_string(converted.vertices) +
                         " vertices, " + std::to_string(converted.triangles) + " triangles";
    for (const std::string& warning : converted.warnings) notice += "; warning: " + warning;
    return notice;
}

}  // namespace

ObjConversions::~ObjConversions() {
    if (!worker_.joinable()) return;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->running) worker_.detach();
    else worker_.join();
}

void ObjConversions::convert(const std::string& objName) {
    if (std::find(waiting_.begin(), waiting_.end(), objName) == waiting_.end()) waiting_.push_back(objName);
    std::lock_guard<std::mutex> lock(shared_->mutex);
    startNext();
}

std::vector<std::string> ObjConversions::ended() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    std::vector<std::string> notices;
    notices.swap(shared_->ended);
    startNext();
    return notices;
}

void ObjConversions::startNext() {
    if (shared_->running || waiting_.empty()) return;
    if (worker_.joinable()) worker_.join();  // it has ended: clearing `running` was its last step
    shared_->running = true;
    const std::string next = waiting_.front();
    waiting_.erase(waiting_.begin());
    worker_ = std::thread([shared = shared_, next] {
        // Behind the player's own thread for the processor: the frames and the music come first.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
        const std::string notice = convertedNotice(next);
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->ended.push_back(notice);
        shared->running = false;
    });
}
