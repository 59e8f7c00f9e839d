// ebr-tool preview: a mesh drawn offscreen at 800 × 600 as the intro draws its model —
// sphere-mapped, placed and turned the same way — but scaled to fit the view, and written as
// a picture, to check a model before it goes into the demo; with --fit framed by its own
// bounds instead. An empty picture comes with a line on why.
#pragma once

// argv[first…] are the sub-command's arguments. Status 0 when the picture was written, 1 on
// an error.
int previewCommand(int argc, char** argv, int first);
