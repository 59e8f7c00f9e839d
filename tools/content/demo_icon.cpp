// The icon's design as a function of a point on the unit square, sampled per pixel.
#include "demo_icon.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

struct Ink {
    Colour colour;
    double alpha;
};

double smoothEdge(double distanceInside, double width) {
    const double f = distanceInside / width + 0.5;
    return f <= 0 ? 0 : f >= 1 ? 1 : f;
}

// Fixed star positions on the disc, (x, y, brightness), away from the ring and the sphere.
const double kStars[][3] = {
    {-0.62, -0.38, 1.0}, {0.55, -0.52, 0.8}, {-0.18, -0.78, 0.7}, {0.80, 0.12, 0.9},
    {-0.82, 0.22, 0.6},  {0.35, 0.78, 0.8},  {-0.45, 0.70, 1.0},  {0.12, -0.45, 0.6},
    {-0.40, 0.05, 0.5},  {0.43, 0.30, 0.5},  {0.68, -0.80, 0.4},  {-0.08, 0.47, 0.6},
};

// The design at (x, y), both in [-1, 1], y pointing down.
Ink iconAt(double x, double y) {
    const double r = std::hypot(x, y);
    const double discRadius = 0.96;
    const double cover = smoothEdge(discRadius - r, 0.02);
    if (cover <= 0) return {{0, 0, 0}, 0};

    // Night sky, lighter at the middle, with a pale rim.
    Colour c = mix({0.12, 0.07, 0.26}, {0.01, 0.01, 0.05}, r / discRadius);
    c = mix(c, {0.45, 0.40, 0.75}, smoothEdge(r - 0.91, 0.02));
    for (const auto& star : kStars) {
        const double d = std::hypot(x - star[0], y - star[1]);
        c = c + Colour{1.0, 0.95, 0.85} * (star[2] * std::exp(-d * d / (0.018 * 0.018)));
    }
    // The beat's glow between the sphere and the ring.
    const double glow = std::exp(-std::pow((r - 0.47) / 0.06, 2));
    c = c + Colour{0.95, 0.45, 0.15} * (0.55 * glow);

    // Twelve panels around the ring, alternately bright and dim as on the beat.
    const double angle = std::atan2(y, x);
    const double step = 2 * kPi / 12;
    const int panel = static_cast<int>(std::lround(angle / step));
    const double a = panel * step;
    const double radial = x * std::cos(a) + y * std::sin(a) - 0.70;
    const double tangential = -x * std::sin(a) + y * std::cos(a);
    const double inside = std::fmin(0.11 - std::fabs(radial), 0.075 - std::fabs(tangential));
    const double panelCover = smoothEdge(inside, 0.02);
    if (panelCover > 0) {
        const bool bright = ((panel % 2) + 2) % 2 == 0;
        Colour face = bright ? Colour{1.0, 0.82, 0.30} : Colour{0.85, 0.35, 0.12};
        face = face * (0.75 + 0.25 * (1 - std::fabs(radial) / 0.11));
        c = mix(c, face, panelCover);
    }

    // The sphere in the middle, lit from the upper left, with a highlight.
    const double sphereRadius = 0.30;
    const double sphereCover = smoothEdge(sphereRadius - r, 0.02);
    if (sphereCover > 0) {
        const double nx = x / sphereRadius, ny = y / sphereRadius;
        const double nz = std::sqrt(std::fmax(0.0, 1 - nx * nx - ny * ny));
        const double diffuse = std::fmax(0.0, -0.45 * nx - 0.55 * ny + 0.70 * nz);
        const double highlight = std::pow(std::fmax(0.0, -0.35 * nx - 0.45 * ny + 0.82 * nz), 24);
        Colour ball = Colour{0.85, 0.16, 0.10} * (0.25 + 0.85 * diffuse) + Colour{1, 1, 1} * highlight;
        c = mix(c, ball, sphereCover);
    }
    return {c, cover};
}

}  // namespace

Picture paintIcon(int size) {
    Picture picture(size, size, 4);
    const int samples = 4;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // Colours are averaged weighted by coverage, so the rim does not darken.
            Colour sum{0, 0, 0};
            double alpha = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = ((px + (sx + 0.5) / samples) / size) * 2 - 1;
                    const double y = ((py + (sy + 0.5) / samples) / size) * 2 - 1;
                    const Ink ink = iconAt(x, y);
                    sum = sum + ink.colour * ink.alpha;
                    alpha += ink.alpha;
                }
            if (alpha > 0) picture.set(px, py, sum * (1.0 / alpha));
            picture.setAlpha(px, py, alpha / (samples * samples));
        }
    return picture;
}
