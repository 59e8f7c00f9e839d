// A maker's data folder for the release tests: the build's data copied, pictures painted red.
#include "makers_folder.h"

#include "demo_process.h"
#include "image_files.h"

#include <gtest/gtest.h>

#include <filesystem>

// The error_code overload reports a failed copy instead of throwing, so the check below records
// the failure and the constructor still finishes.
MakersFolder::MakersFolder() {
    std::error_code error;
    std::filesystem::copy(buildDir() + "/data", dir(), std::filesystem::copy_options::recursive, error);
    EXPECT_FALSE(error) << "copying " << buildDir() << "/data: " << error.message();
}

void MakersFolder::paintRed(const std::string& name) {
    Picture red(256, 256, 3);
    for (int y = 0; y < red.height(); ++y)
        for (int x = 0; x < red.width(); ++x) red.set(x, y, {1.0, 0.0, 0.0});
    std::string error;
    EXPECT_TRUE(writePicture(path(name).c_str(), red, error)) << name << ": " << error;
}

void MakersFolder::replace(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(writeText(path(name), bytes)) << name;
}

double redShare(const std::vector<uint8_t>& rgb) {
    long red = 0;
    // The bound skips an incomplete last pixel. The limits leave room for JPEG loss: 230,20,10
    // counts as red, while an orange 255,128,0 does not.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > 200 && rgb[i + 1] < 40 && rgb[i + 2] < 40) ++red;
    // An empty picture gives 0 instead of a division by zero; one red pixel in 12 bytes gives 1 /
    // 4 = 0.25.
    return rgb.empty() ? 0.0 : static_cast<double>(red) / (rgb.size() / 3);
}
