// The capture's progress: a line rewritten in place on a terminal, a line per tenth in a log.
#include "capture_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Reads back all that was written so far. The flush and rewind are needed between writing and
// reading on one stream, and they make the text start at the first byte.
std::string written(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    int c;
    while ((c = std::fgetc(f)) != EOF) text += static_cast<char>(c);
    return text;
}

// Matches may overlap, since each search starts one character after the last hit: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(CaptureProgress, LogGetsOneLinePerTenth) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    CaptureProgress progress(5400, false, f);
    // Time is passed in, not measured: frame 540 comes at 9 s, which gives the 60.0 frames/s
    // expected below.
    for (long done = 1; done <= 5400; ++done) progress.update(done, done / 60.0);
    progress.finish();
    const std::string text = written(f);
    // finish() comes after the 100 % line and must not add an eleventh.
    EXPECT_EQ(count(text, "\n"), 10u);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("demo-capture: 10 % (frame 540 of 5400, 60.0 frames/s)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("100 % (frame 5400 of 5400"), std::string::npos);
    std::fclose(f);
}

TEST(CaptureProgress, TerminalLineIsRewrittenInPlaceAFewTimesASecond) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    CaptureProgress progress(600, true, f);
    // Ten seconds at 60 frames a second: about four updates a second, the last one always.
    for (long done = 1; done <= 600; ++done) progress.update(done, done / 60.0);
    progress.finish();
    const std::string text = written(f);
    EXPECT_EQ(count(text, "\n"), 1u);
    EXPECT_GE(count(text, "\r"), 30u);
    EXPECT_LE(count(text, "\r"), 50u);
    // Frame 303 is 50.5 % of 600, shown as 50, and the 297 frames left take 4.95 s, shown as 0:05.
    // Which frame is shown depends on the spacing of the updates.
    EXPECT_NE(text.find("\r 50 %  frame 303 of 600  60.0 frames/s  0:05 left"), std::string::npos) << text;
    EXPECT_NE(text.find("100 %  frame 600 of 600"), std::string::npos);
    std::fclose(f);
}
