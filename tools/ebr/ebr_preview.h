// ebr-tool preview: a mesh drawn offscreen at 800 × 600 as the intro draws its model —
// sphere-mapped, placed and turned the same way — but scaled to fit the view, and written as
// a picture, to check a model before it goes into the demo; with --fit framed by its own
// bounds instead. An empty picture comes with a line on why.
#pragma once

#include <string>

namespace CLI {
class App;
}

// What preview is asked to draw.
struct PreviewRequest {
    std::string mesh, out;
    std::string texture;  // empty: the demo's texture
    float t = 0.0f;       // seconds of the intro's turn
    bool fit = false;
};

// Declares `ebr-tool preview` on `tool`, read into `request`.
CLI::App* addPreviewCommand(CLI::App& tool, PreviewRequest& request);

// Status kSuccess when the picture was written, kFailure on an error.
int previewCommand(const PreviewRequest& request);
