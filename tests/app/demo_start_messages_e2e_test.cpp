// The built demo started on a data folder with a missing mesh, a missing picture and a damaged
// one: its messages come in the order it starts up in (the window's, then each file's in the
// asset set's load order), however its pictures are decoded, and it runs on.
#include "demo_process.h"
#include "makers_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct StartCase {
    const char* what;
    const char* screen;
    const char* windowMessage;  // the window step's line, before the files' lines
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

class DemoStartMessages : public testing::TestWithParam<StartCase> {};

TEST_P(DemoStartMessages, ComeInStartUpOrder) {
    const StartCase& c = GetParam();
    MakersFolder folder;
    ASSERT_FALSE(folder.dir().empty());
    std::filesystem::remove(folder.path("b2.ebr"));
    std::filesystem::remove(folder.path("texture.jpg"));
    // Cut inside its samples: libjpeg warns and the picture is decoded as far as it goes.
    std::filesystem::resize_file(folder.path("macgyver.jpg"), 20000);
    const std::string lastLine = "Premature end of JPEG file\n";

    DemoProcess demo(buildDir() + "/demo", folder.dir(), {{"SDL_AUDIODRIVER", "dummy"}}, {}, c.screen);
    ASSERT_TRUE(demo.started());
    while (demo.err().find(lastLine) == std::string::npos && demo.secondsSinceStart() < 30.0) usleep(100000);
    usleep(500000);  // a line out of place would come now
    demo.signal(SIGTERM);
    ASSERT_TRUE(demo.waitExit(15.0));
    EXPECT_EQ(demo.status(), 0);
    EXPECT_EQ(demo.err(), std::string(c.windowMessage) +
                              "b2.ebr: Error: .ebr file not found\n"
                              "texture.jpg: Unable to load JPG File!\n"
                              "macgyver.jpg: JPEG file damaged; decoded as far as it goes:\n" +
                              lastLine);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DemoStartMessages,
    testing::Values(StartCase{"WithItsWindow", "800x600x24", ""},
                    StartCase{"WithoutTheMode", "1024x768x24", "GLWindow::GLWindow: Unable to switch to fullscreen\n"}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.what); });

}  // namespace
