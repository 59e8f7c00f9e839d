// The starfield's generator, layout and per-frame step.
#include "starfield.h"
#include "timeline.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CrtRandom, StartsWithThePlatformSequence) {
    CrtRandom random;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) EXPECT_EQ(random.next(), value);
}

TEST(CrtRandom, StaysWithinItsRange) {
    CrtRandom random;
    int lowest = 32767, highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const int r = random.next();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 32767);
}

TEST(Starfield, LayoutIsTheSameOnEveryRunAndFollowsTheGenerator) {
    Starfield field;
    initStarfield(field);
    const std::vector<Star> first = field.stars;
    advanceStarfield(field, 500);
    initStarfield(field);
    const std::vector<Star>& second = field.stars;
    ASSERT_EQ(first.size(), static_cast<size_t>(starCount));
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Star)), 0);

    // Star 0 takes draws 1 to 4: 41, 18467, 6334, 26500. Its values are pinned to the last
    // bit: any change in the layout's arithmetic (float or double, order) shows here.
    const Star& s = first[0];
    EXPECT_EQ(s.x, -0.498748749f);
    EXPECT_EQ(s.y, 0.0635853112f);
    EXPECT_EQ(s.z, -5.0f);  // -(6334 mod 10 + 1)
    EXPECT_EQ(s.speed, 0.00202185125f);
    EXPECT_EQ(s.red, 0.606555402f);
    EXPECT_EQ(s.green, s.red);
    EXPECT_EQ(s.blue, s.red);

    for (const Star& star : first) {
        EXPECT_GE(star.x, -0.5f);
        EXPECT_LE(star.x, 0.5f);
        EXPECT_GE(star.speed, 0.0f);
        EXPECT_LE(star.speed, 0.0025f);
        EXPECT_EQ(star.z, static_cast<float>(static_cast<int>(star.z)));
        EXPECT_GE(star.z, -10.0f);
        EXPECT_LE(star.z, -1.0f);
    }
}

TEST(Starfield, AdvanceWrapsOnlyPastZero) {
    // Reaching exactly 0 is not past it: drawn at 0 next frame, wrapped after that advance.
    Star atZero{0, 0, -0.5f, 0.25f, 0, 0, 0};
    advanceStar(atZero);
    EXPECT_EQ(atZero.z, -0.25f);
    advanceStar(atZero);
    EXPECT_EQ(atZero.z, 0.0f);
    advanceStar(atZero);
    EXPECT_EQ(atZero.z, -10.0f);

    // Any overshoot lands on exactly -10, not -10 plus the overshoot.
    Star overshoot{0, 0, -0.001f, 0.0025f, 0, 0, 0};
    advanceStar(overshoot);
    EXPECT_EQ(overshoot.z, -10.0f);

    Star still{0.1f, 0.2f, -3.0f, 0.0f, 0, 0, 0};
    for (int i = 0; i < 10000; ++i) advanceStar(still);
    EXPECT_EQ(still.z, -3.0f);
}

TEST(Starfield, AdvancingNFramesEqualsNSteps) {
    Starfield field;
    initStarfield(field);
    std::vector<Star> stepped = field.stars;
    for (int frame = 0; frame < 3000; ++frame)
        for (Star& star : stepped) advanceStar(star);
    advanceStarfield(field, 3000);
    EXPECT_EQ(std::memcmp(stepped.data(), field.stars.data(), stepped.size() * sizeof(Star)), 0);
}
