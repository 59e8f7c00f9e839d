// Every mesh and texture the demo draws, each named by its file, loaded in member order at
// construction and released in exact reverse at destruction. Needs a current GL context.
#pragma once

#include "mesh.h"

struct DemoAssets {
    DemoAssets() = default;
    DemoAssets(const DemoAssets&) = delete;
    DemoAssets& operator=(const DemoAssets&) = delete;

    Mesh b2{"b2.ebr"};
};
