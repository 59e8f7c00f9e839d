// Every mesh and texture the demo draws, each named by its file, loaded in member order at
// construction and released in exact reverse at destruction. Needs a current GL context.
#pragma once

#include "mesh.h"
#include "texture.h"

struct DemoAssets {
    DemoAssets() = default;
    DemoAssets(const DemoAssets&) = delete;
    DemoAssets& operator=(const DemoAssets&) = delete;

    // Members in load order; C++ destroys them in the reverse order.
    Mesh b2{"b2.ebr"};
    Mesh box1{"box.ebr"};
    Mesh box2{"box.ebr"};
    Texture current2{"current2.jpg"};
    Mesh hisphere{"hisphere.ebr"};
    Texture red{"red.png"};
    Mesh ledd{"ledd.ebr"};
    Texture brvnet01{"brvnet01.png"};
    Mesh zkube{"zkube.ebr"};
    Texture star{"star.png"};
    Texture blue{"blue.jpg"};
    Mesh smult{"smult.ebr"};
    Texture texture{"texture.jpg"};
    Texture brvbth02{"brvbth02.PNG"};
    Mesh okube{"okube.ebr"};
    Texture macgyver{"macgyver.jpg"};
    Texture tvshop{"tvshop.jpg"};
};
