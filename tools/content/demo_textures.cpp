// Painters of the demo's textures: each works pixel by pixel from closed formulas and seeded
// noise, so a painter always gives the same picture.
#include "demo_textures.h"

#include "demo_assets.h"

#include <cmath>

namespace {

// Builds each texture as a Picture of fixed size, computing every pixel's colour in doubles and
// laying later details over earlier ones, so the order of the steps inside a loop decides what
// covers what. Three of the painters describe surroundings as a function of direction and leave
// the mapping to pixels to paintSphereMap; the others work in pixel coordinates. The painters
// share only the small helpers and no mutable state, and the table at the end pairs each with its
// file.
const double kPi = 3.14159265358979323846;

struct Dir {
    double x, y, z;
};

double dot(Dir a, Dir b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not be zero, since its length is the divisor.
Dir unit(Dir a) {
    const double l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}
double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Rounds down, not toward zero, so patterns run on evenly through negative coordinates:
// fract(-0.25) is 0.75.
double fract(double v) { return v - std::floor(v); }
// The weights add up to 1, so white gives 1.
double luminance(Colour c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }

// Fills a square picture in sphere-map layout: each pixel gets the colour that `environment`
// gives for the eye-space direction that a mirror ball reflects there. Outside the ball's
// disc each pixel repeats the rim just inside it, so filtering at the rim finds no seam.
template <typename Environment>
void paintSphereMap(Picture& picture, Environment environment) {
    for (int py = 0; py < picture.height(); ++py)
        for (int px = 0; px < picture.width(); ++px) {
            double nx = 2 * (px + 0.5) / picture.width() - 1;
            double ny = 2 * (py + 0.5) / picture.height() - 1;  // t grows downward: up is +y here
            const double rr = nx * nx + ny * ny;
            // The rim is held at 0.995 of the radius. Scaling x and y by the same factor keeps the
            // pixel's bearing from the centre, and rr still holds the squared distance from before
            // the move.
            if (rr > 0.995 * 0.995) {
                nx *= 0.995 / std::sqrt(rr);
                ny *= 0.995 / std::sqrt(rr);
            }
            const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
            // Mirrors the direction to the viewer, (0, 0, 1), about the ball's normal: r = 2 (n·v)
            // n - v. The centre pixels give nearly (0, 0, 1), while the rim, with nz near 0.1,
            // gives a z of about -0.98, almost directly away from the viewer.
            const Dir r = {2 * nz * nx, 2 * nz * ny, 2 * nz * nz - 1};
            picture.set(px, py, environment(r));
        }
}

}  // namespace

// Splits the directions at r.y = 0 into a clouded sky and rippling water, then adds the horizon
// glow and the sun to both.
Picture paintSunsetReflection() {
    Picture picture(512, 512, 3);
    // Unit length makes the dot products with it cosines of the angle to the sun.
    const Dir sun = unit({0.45, 0.3, 0.85});
    const Dir sunFlat = unit({sun.x, 0, sun.z});
    paintSphereMap(picture, [&](Dir r) {
        Colour c;
        if (r.y > 0) {
            c = mix({1.0, 0.6, 0.3}, {0.25, 0.42, 0.85}, std::sqrt(r.y));
            // Projects the direction onto a flat cloud layer, so clouds shrink toward the horizon.
            // The 0.12 keeps the scale finite: k is about 8.3 at the horizon and 0.9 overhead.
            const double k = 1 / (r.y + 0.12);
            // Noise up to 0.5 leaves clear sky, and cover is full from about 0.83.
            const double cloud = clamp01((tiledFractal(r.x * k * 2 + 7, r.z * k * 2 + 7, 64, 11) - 0.5) * 3);
            c = mix(c, Colour{0.95, 0.62, 0.6} * (0.6 + 0.4 * r.y), cloud * clamp01(1 - r.y * 1.2));
        } else {
            const double depth = -r.y;
            c = mix({0.75, 0.45, 0.35}, {0.05, 0.18, 0.38}, std::pow(depth, 0.5));
            // Compares compass headings only, so the sun's glitter forms a path running down the
            // water. The tiny offset keeps unit() from dividing by zero when the direction is
            // straight down.
            const double along = std::max(0.0, dot(unit({r.x, 0, r.z + 1e-9}), sunFlat));
            // Dividing by the depth crowds the ripples together toward the horizon.
            const double ripple = 0.5 + 0.5 * std::sin(40 / (depth + 0.06));
            c = c + Colour{1.0, 0.75, 0.45} * (std::pow(along, 40) * ripple * (1 - depth) * 0.9);
        }
        // Depends on the height alone and so lies equally on both sides, softening the join of sky
        // and water; at a height of 0.1 it has fallen to about 0.01.
        c = c + Colour{1.0, 0.8, 0.6} * (0.6 * std::exp(-std::fabs(r.y) * 40));
        const double toSun = std::max(0.0, dot(r, sun));
        c = c + Colour{1.0, 0.8, 0.5} * (0.8 * std::pow(toSun, 80));
        // The disc replaces the colour instead of adding to it, so it has to come last. A cosine
        // of 0.998 is a radius of about 3.6 degrees.
        if (toSun > 0.998) c = {1.0, 0.97, 0.85};
        return c;
    });
    return picture;
}

// Lays strip lights above, a glowing floor grid below and one bright softbox over a vertical blue
// gradient.
Picture paintStudioReflection() {
    Picture picture(384, 384, 3);
    const Dir softbox = unit({-0.55, 0.45, 0.7});
    paintSphereMap(picture, [&](Dir r) {
        Colour c = mix({0.01, 0.03, 0.14}, {0.12, 0.25, 0.6}, 0.5 + 0.5 * r.y);
        if (r.y > 0.15) {
            // Where the ray meets a ceiling one unit up. The test on r.y keeps the division away
            // from zero and stops the strips before they crowd at the horizon.
            const double u = r.x / r.y, w = r.z / r.y;
            const double strip = std::fabs(fract(u * 0.6) - 0.5);
            // The light is full within 0.045 of the strip's middle and fades out by 0.07; the
            // limit on w gives the strips their ends.
            if (strip < 0.07 && std::fabs(w) < 3) c = mix(c, {0.75, 0.9, 1.0}, clamp01((0.07 - strip) * 40));
        }
        if (r.y < -0.05) {
            const double u = r.x / -r.y, w = r.z / -r.y;
            const double line = std::min(std::fabs(fract(u) - 0.5), std::fabs(fract(w) - 0.5));
            const double fade = clamp01(-r.y * 3);
            // Grid lines lie where u or w is halfway between whole numbers. On the line the term
            // is 0.5 * 12 - 5.4 = 0.6, and it reaches zero 0.05 away.
            c = c + Colour{0.1, 0.55, 1.0} * (fade * clamp01((0.5 - line) * 12 - 5.4));
        }
        const double toBox = dot(r, softbox);
        c = c + Colour{0.4, 0.6, 1.0} * (0.7 * std::pow(std::max(0.0, toBox), 30));
        if (toBox > 0.97) c = {0.9, 0.95, 1.0};
        c = c + Colour{0.3, 0.6, 1.0} * (0.5 * std::exp(-std::fabs(r.y) * 25));
        return c;
    });
    return picture;
}

// Works in two passes: the sphere map lays down a gradient, then each pixel is read back from its
// stored bytes and brightened with stars, flare and ring.
Picture paintStarReflection() {
    const int size = 256;
    Picture picture(size, size, 4);
    paintSphereMap(picture, [](Dir r) { return mix({0.02, 0.0, 0.09}, {0.16, 0.06, 0.3}, 0.5 + 0.5 * r.y); });
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const uint8_t* p = picture.pixel(px, py);
            Colour c = {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
            // Small stars, at most one per 8 × 8 cell.
            const int cx = px / 8, cy = py / 8;
            // Sampled by cell, not by pixel, so that all 64 pixels of a cell agree on their star.
            // Different multiples of h then give its presence, place and brightness.
            const double h = tiledNoise(cx * 7.31, cy * 3.17, 1 << 20, 5) ;
            if (fract(h * 97) < 0.35) {
                // The centre keeps at least one pixel from the cell's edges, because the star's
                // light is added only inside its own cell.
                const double sx = cx * 8 + 1 + fract(h * 13) * 6, sy = cy * 8 + 1 + fract(h * 29) * 6;
                const double d2 = (px + 0.5 - sx) * (px + 0.5 - sx) + (py + 0.5 - sy) * (py + 0.5 - sy);
                c = c + Colour{0.9, 0.9, 1.0} * (fract(h * 53) * 1.2 * std::exp(-d2 * 1.5));
            }
            // The flaring star in the middle: what the mirror shows straight back.
            const double dx = (px + 0.5) / size - 0.5, dy = (py + 0.5) / size - 0.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Each ray falls off quickly across its width (90) and slowly along its length (6),
            // giving an upright and a level streak.
            const double rays = std::exp(-std::fabs(dx) * 90) * std::exp(-std::fabs(dy) * 6) +
                                std::exp(-std::fabs(dy) * 90) * std::exp(-std::fabs(dx) * 6);
            const double diagonal = std::exp(-std::fabs(std::fabs(dx) - std::fabs(dy)) * 120) * std::exp(-d * 14);
            const double core = std::exp(-d * 30);
            c = c + Colour{1.0, 0.8, 0.35} * (rays + 0.6 * diagonal + core);
            // A thin ring at 0.28 of the picture's size, about 72 pixels from the centre.
            c = c + Colour{1.0, 0.5, 0.8} * (0.5 * std::exp(-std::pow((d - 0.28) * 60, 2)));
            picture.set(px, py, c);
            // Alpha runs from 0.55 in the dark to 1 from a luminance of 0.5 upward.
            picture.setAlpha(px, py, 0.55 + 0.45 * clamp01(luminance(c) * 2));
        }
    return picture;
}

// Stores one palette index a pixel: the loops below compute only a brightness, and the palette
// turns it into colour.
Picture paintRedPlanet() {
    const int w = 256, h = 128;
    Picture picture(w, h, 1);
    const Colour ramp[] = {{0.12, 0.0, 0.02}, {0.55, 0.04, 0.03}, {0.9, 0.22, 0.08}, {1.0, 0.55, 0.25}, {1.0, 0.88, 0.65}};
    for (int i = 0; i < 256; ++i) {
        const double f = i / 255.0 * 4;
        // The last entry has f = 4; holding k at 3 keeps ramp[k + 1] inside the five colours and
        // yields exactly the last one.
        const int k = std::min(3, static_cast<int>(f));
        const Colour c = mix(ramp[k], ramp[k + 1], f - k);
        picture.palette.push_back({toByte(c.r), toByte(c.g), toByte(c.b)});
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = (y + 0.5) / h;
            const double swirl = tiledFractal(x / 32.0, y / 32.0, 8, 21) - 0.5;
            // Five and a half dark and light cycles from pole to pole, their phase bent by the
            // swirl so the bands waver.
            double value = 0.5 + 0.32 * std::sin(v * kPi * 11 + swirl * 5) + 0.25 * (tiledFractal(x / 16.0, y / 8.0, 16, 31) - 0.5);
            // A storm: an oval eddy below the equator.
            const double ex = (fract((x + 0.5) / w - 0.3 + 0.5) - 0.5) * w / 28.0, ey = (v - 0.64) * h / 10.0;
            const double e = ex * ex + ey * ey;
            // At e = 1 the blend leaves the bands as they were, so the storm has no hard outline.
            if (e < 1) value = value * e + (0.85 + 0.1 * std::sin(e * 12 + std::atan2(ey, ex) * 2)) * (1 - e);
            value *= 0.55 + 0.45 * std::sin(v * kPi);  // darker towards the poles
            picture.setIndex(x, y, toByte(value));
        }
    return picture;
}

// Strands run along multiples of 32, so each border carries half a strand and repeated copies join
// into whole ones.
Picture paintNet() {
    const int size = 128, cell = 32;
    Picture picture(size, size, 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double fx = x + 0.5, fy = y + 0.5;
            // Distance to the nearest strand: for fx = 30.5 the nearest multiple is 32, giving 1.5
            // and a profile of about 0.57.
            const double dx = std::fabs(fx - cell * std::round(fx / cell));
            const double dy = std::fabs(fy - cell * std::round(fy / cell));
            const double profileX = clamp01(1 - dx / 3.5), profileY = clamp01(1 - dy / 3.5);
            const double strand = std::max(profileX, profileY);
            const Colour background = mix({0.02, 0.07, 0.1}, {0.05, 0.16, 0.2}, tiledFractal(x / 16.0, y / 16.0, 8, 41));
            Colour c = mix(background, Colour{0.25, 0.95, 0.65} * (0.45 + 0.55 * strand), std::sqrt(strand));
            // Needs both distances small, so it lights the knots where strands cross.
            c = c + Colour{0.6, 1.0, 0.9} * (0.8 * std::exp(-(dx * dx + dy * dy) / 10));
            // A finer mesh between the strands.
            const double fine = std::min(std::fabs(fract(fx / 8) - 0.5), std::fabs(fract(fy / 8) - 0.5));
            if (fine > 0.44) c = c + Colour{0.05, 0.25, 0.2} * (1 - strand);
            picture.set(x, y, c);
        }
    return picture;
}

// Adds three straight waves and one circular wave about the centre, then turns the sum into
// colour.
Picture paintPlasma() {
    const int w = 320, h = 240;
    Picture picture(w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = std::sin(x / 16.0) + std::sin(y / 12.0) + std::sin((x + y) / 22.0) +
                             std::sin(std::sqrt((x - 160.0) * (x - 160.0) + (y - 120.0) * (y - 120.0)) / 9.0);
            // The channels are about a third of a turn apart, so the sum, between -4 and 4, runs
            // through the hues several times.
            Colour c = {0.5 + 0.5 * std::sin(kPi * v * 0.75), 0.5 + 0.5 * std::sin(kPi * v * 0.75 + 2.1),
                        0.5 + 0.5 * std::sin(kPi * v * 0.75 + 4.2)};
            // Distance to the nearest border: 0 to 7 is the dark frame, 8 to 10 the gold line.
            const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            if (edge < 8) c = {0.06, 0.02, 0.12};
            else if (edge < 11) c = {1.0, 0.85, 0.3};
            picture.set(x, y, c);
        }
    return picture;
}

// Four tiles fit each way, an even number, so the chequered pattern carries on when the picture is
// repeated.
Picture paintBathTiles() {
    const int size = 256, tile = 64, grout = 3;
    Picture picture(size, size, 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int tx = x / tile, ty = y / tile;
            const int lx = x % tile, ly = y % tile;
            const bool blue = (tx + ty) % 2 == 0;
            // Taken from the tile's numbers, so one tile has one shade throughout.
            const double shade = 0.06 * (tiledNoise(tx * 3.7 + 0.5, ty * 5.3 + 0.5, 1 << 16, 61) - 0.5);
            Colour c = blue ? Colour{0.1 + shade, 0.4 + shade, 0.7 + shade} : Colour{0.86 + shade, 0.9 + shade, 0.94 + shade};
            // Motifs: a white diamond on the blue tiles, a blue dot on the white ones.
            const int mx = std::abs(lx - tile / 2), my = std::abs(ly - tile / 2);
            if (blue && mx + my < 12) c = {0.92, 0.95, 1.0};
            if (!blue && mx * mx + my * my < 36) c = {0.1, 0.4, 0.7};
            // Glaze: light from the top left, a gloss streak across each tile.
            if (lx < grout + 3 || ly < grout + 3) c = c * 1.12;
            if (lx >= tile - 3 || ly >= tile - 3) c = c * 0.8;
            const double streak = std::fabs((lx - ly) - 14.0);
            if (streak < 5 && lx > 8 && ly < tile - 8) c = mix(c, {1, 1, 1}, 0.35 * (1 - streak / 5));
            // Drawn on the left and top sides only, as the next tile supplies the others; coming
            // last, it covers glaze and streak.
            if (lx < grout || ly < grout) c = {0.72, 0.72, 0.68};
            picture.set(x, y, c);
        }
    return picture;
}

// Paints from back to front: sky, stars, sun and two ridges above the horizon, a receding neon
// grid below it.
Picture paintSunsetScene() {
    const int w = 480, h = 360, horizon = 230;
    Picture picture(w, h, 3);
    const double sunX = 240, sunY = 140, sunR = 85;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = x + 0.5, fy = y + 0.5;
            Colour c;
            if (y < horizon) {
                c = mix({0.1, 0.03, 0.25}, {1.0, 0.45, 0.35}, std::pow(fy / horizon, 1.6));
                const double star = tiledNoise(x * 0.9, y * 0.9, 1 << 16, 71);
                if (y < horizon / 2 && star > 0.93) c = c + Colour{0.6, 0.6, 0.7} * ((star - 0.93) * 14);
                const double sd = std::hypot(fx - sunX, fy - sunY);
                const double band = (fy - sunY) / sunR;  // -1 at the top of the sun, +1 at its foot
                // Slits every 12 pixels in the lower half, widening downward: halfway to the foot
                // each takes 0.3 * 12 = 3.6 pixels, at the foot 7.2. Inside them the plain sky
                // shows, without the outer glow.
                const bool cut = band > 0 && fract((fy - sunY) / 12) < band * 0.6;
                if (sd < sunR && !cut) c = mix({1.0, 0.92, 0.35}, {1.0, 0.25, 0.55}, (band + 1) / 2);
                else if (sd >= sunR) c = c + Colour{1.0, 0.5, 0.3} * (0.35 * std::exp(-(sd - sunR) / 30));
                // A ridge's height depends on the column alone. The near one is painted second and
                // is opaque, so it hides the far one.
                const double far = horizon - 35 - 70 * tiledFractal(fx / 90, 0.5, 6, 81);
                const double near = horizon - 10 - 55 * tiledFractal(fx / 60 + 3, 2.5, 8, 91);
                if (fy > far) c = mix(c, {0.35, 0.1, 0.4}, 0.85);
                if (fy > near) c = {0.12, 0.02, 0.18};
            } else {
                const double depth = fy - horizon;  // grows toward the viewer
                c = mix({0.2, 0.02, 0.25}, {0.03, 0.0, 0.06}, clamp01(depth / 80));
                // Dividing by the depth gives the perspective, about 92 at the horizon and 4.4 at
                // the bottom row; the 6 keeps the divisor away from zero.
                const double rows = fract(600 / (depth + 6));
                // The added 0.5 puts one line on the vertical centre, from which the others fan
                // out.
                const double columns = fract((fx - w / 2.0) / (depth + 6) * 1.5 + 0.5);
                const double width = std::min(0.5, 3 / (depth + 6));
                if (rows < width * 1.5 || std::fabs(columns - 0.5) < width * 2.5 * 0.5)
                    c = mix(c, mix({1.0, 0.2, 0.8}, {0.5, 0.1, 0.6}, clamp01(1 - depth / 130)), clamp01(depth / 30));
            }
            picture.set(x, y, c);
        }
    return picture;
}

Picture paintTestCard() {
    const int w = 641, h = 480;
    // With an odd width, 320.5 is the middle of pixel column 320.
    const double cx = 320.5, cy = 240, radius = 200;
    Picture picture(w, h, 3);
    const Colour bars[] = {{0.95, 0.95, 0.95}, {0.95, 0.95, 0.1}, {0.1, 0.95, 0.95}, {0.1, 0.95, 0.1},
                           {0.95, 0.1, 0.95}, {0.95, 0.1, 0.1}, {0.1, 0.1, 0.95}, {0.05, 0.05, 0.05}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = x + 0.5, fy = y + 0.5;
            Colour c = {0.42, 0.42, 0.45};
            // Distance to the nearest multiple of 40 from the centre: an offset of 38 gives 58 mod
            // 40 - 20 = -2, so 2.
            if (std::fabs(std::fmod(std::fabs(fx - cx) + 20, 40) - 20) < 1.5 ||
                std::fabs(std::fmod(std::fabs(fy - cy) + 20, 40) - 20) < 1.5)
                c = {0.9, 0.9, 0.9};
            const double d = std::hypot(fx - cx, fy - cy);
            if (d < radius) {
                const double left = cx - radius, span = 2 * radius;
                if (fy < cy - 60) {
                    c = bars[std::min(7, static_cast<int>((fx - left) / span * 8))];
                } else if (fy < cy + 20) {
                    c = {0.02, 0.02, 0.02};
                } else if (fy < cy + 70) {
                    // Six equal greys from black to white in steps of 0.2.
                    c = Colour{1, 1, 1} * (std::floor((fx - left) / span * 6) / 5);
                } else {
                    const double f = (fx - left) / span;
                    // The rate rises with f, so the stripes grow finer to the right.
                    c = Colour{1, 1, 1} * (0.5 + 0.5 * std::sin(fx * (0.1 + f * 1.4)));
                }
            }
            // Comes after the disc's contents to cover their jagged edge.
            if (std::fabs(d - radius) < 2.5) c = {1, 1, 1};
            if (x < 6 || y < 6 || x >= w - 6 || y >= h - 6) c = {0.02, 0.02, 0.02};
            picture.set(x, y, c);
        }
    // Corner markers in the primaries.
    const Colour corners[] = {{0.9, 0.1, 0.1}, {0.1, 0.8, 0.1}, {0.1, 0.2, 0.9}, {0.9, 0.8, 0.1}};
    for (int k = 0; k < 4; ++k) {
        // The lowest bit of k picks left or right, and k < 2 the top. Taking off 70 leaves the
        // 40-pixel square the same margin of 30 on the far sides.
        const int x0 = k % 2 == 0 ? 30 : w - 70, y0 = k < 2 ? 30 : h - 70;
        for (int y = y0; y < y0 + 40; ++y)
            for (int x = x0; x < x0 + 40; ++x) picture.set(x, y, corners[k]);
    }
    // Centres seven characters at 36 pixels each, starting at x = 194, and 19 rows below the top
    // of the black strip.
    drawText(picture, static_cast<int>(cx) - 7 * 36 / 2, static_cast<int>(cy) - 60 + 19, 6, "TV SHOP", {1, 1, 1});
    drawText(picture, 84, 42, 2, "CH 2", {1, 1, 1});
    return picture;
}

// Built on the first call and returned by reference, so callers may keep pointers into it.
const std::vector<TextureRecipe>& textureRecipes() {
    static const std::vector<TextureRecipe> recipes = {
        {demo_file::current2, paintSunsetReflection}, {demo_file::red, paintRedPlanet},
        {demo_file::brvnet01, paintNet},              {demo_file::star, paintStarReflection},
        {demo_file::blue, paintStudioReflection},     {demo_file::texture, paintPlasma},
        {demo_file::brvbth02, paintBathTiles},        {demo_file::macgyver, paintSunsetScene},
        {demo_file::tvshop, paintTestCard},
    };
    return recipes;
}
