#pragma once
// Pictures for the face tests: the portrait and its turned, scaled and mirrored variants
// (with the map that carries a point of the portrait into each), and pictures that hold no
// face at all. Plain code, so that the Linux and the Windows builds make the same pixels.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/photo/photo_decode.h"
#include "engine/image/image8.h"

namespace lumetra::testing {

using plab::pipeline::Image8;

struct PicturePoint {
    double x = 0, y = 0;
};

// An affine map of continuous picture coordinates (a pixel's centre at +0.5).
struct Affine {
    double xx = 1, xy = 0, x0 = 0;
    double yx = 0, yy = 1, y0 = 0;

    PicturePoint operator()(PicturePoint p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }

    Affine inverse() const {
        const double det = xx * yy - xy * yx;
        Affine inv{yy / det, -xy / det, 0, -yx / det, xx / det, 0};
        inv.x0 = -(inv.xx * x0 + inv.xy * y0);
        inv.y0 = -(inv.yx * x0 + inv.yy * y0);
        return inv;
    }
};

inline Image8 loadPicture(const std::filesystem::path& path) { return decodePhoto(path).image; }

// A width x height picture whose pixel (x, y) is the source sampled bilinearly at
// toSource(x + 0.5, y + 0.5), the source's edge pixels repeated outwards.
inline Image8 warped(const Image8& source, const Affine& toSource, int width, int height) {
    Image8 out(width, height);
    const auto pixel = [&](int x, int y) {
        return source.at(std::clamp(x, 0, source.width() - 1), std::clamp(y, 0, source.height() - 1));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PicturePoint at = toSource({x + 0.5, y + 0.5});
            const double sx = at.x - 0.5, sy = at.y - 0.5;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < 3; ++c) {
                const double top = (1 - fx) * pixel(x0, y0)[c] + fx * pixel(x0 + 1, y0)[c];
                const double bottom = (1 - fx) * pixel(x0, y0 + 1)[c] + fx * pixel(x0 + 1, y0 + 1)[c];
                out.at(x, y)[c] = static_cast<std::uint8_t>(std::lround((1 - fy) * top + fy * bottom));
            }
        }
    }
    return out;
}

inline Image8 cropped(const Image8& source, int left, int top, int width, int height) {
    Image8 out(width, height);
    for (int y = 0; y < height; ++y) {
        std::copy_n(source.at(left, top + y), static_cast<std::size_t>(width) * 3, out.at(0, y));
    }
    return out;
}

// Every pixel repeated factor x factor times.
inline Image8 enlarged(const Image8& source, int factor) {
    Image8 out(source.width() * factor, source.height() * factor);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) std::copy_n(source.at(x / factor, y / factor), 3, out.at(x, y));
    }
    return out;
}

inline Image8 noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Image8 out(width, height);
    for (std::uint8_t& byte : out.bytes()) byte = static_cast<std::uint8_t>(random() >> 24);
    return out;
}

inline Image8 plain(int width, int height, std::uint8_t grey) {
    Image8 out(width, height);
    std::fill(out.bytes().begin(), out.bytes().end(), grey);
    return out;
}

// A variant of the portrait and where a point of the portrait lands in it.
struct PortraitVariant {
    std::string name;
    double scale = 1;  // sizes in the variant relative to the portrait
    bool mirrored = false;
    Image8 image;
    Affine toVariant;
};

inline PortraitVariant turned(const Image8& photo, double degrees) {
    // Turned about the picture's centre, counter-clockwise on screen for positive degrees.
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double cx = photo.width() / 2.0, cy = photo.height() / 2.0;
    const Affine toVariant{c, s, cx - c * cx - s * cy, -s, c, cy + s * cx - c * cy};
    return {degrees > 0 ? "turned_left_" + std::to_string(static_cast<int>(degrees))
                        : "turned_right_" + std::to_string(static_cast<int>(-degrees)),
            1.0, false, warped(photo, toVariant.inverse(), photo.width(), photo.height()), toVariant};
}

inline PortraitVariant halfSize(const Image8& photo) {
    Image8 out(photo.width() / 2, photo.height() / 2);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                const int sum = photo.at(2 * x, 2 * y)[c] + photo.at(2 * x + 1, 2 * y)[c] + photo.at(2 * x, 2 * y + 1)[c] +
                                photo.at(2 * x + 1, 2 * y + 1)[c];
                out.at(x, y)[c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return {"half_size", 0.5, false, std::move(out), Affine{0.5, 0, 0, 0, 0.5, 0}};
}

inline PortraitVariant doubleSize(const Image8& photo) {
    const Affine toVariant{2, 0, 0, 0, 2, 0};
    return {"double_size", 2.0, false, warped(photo, toVariant.inverse(), photo.width() * 2, photo.height() * 2),
            toVariant};
}

inline PortraitVariant mirrored(const Image8& photo) {
    const Affine toVariant{-1, 0, static_cast<double>(photo.width()), 0, 1, 0};
    return {"mirrored", 1.0, true, warped(photo, toVariant.inverse(), photo.width(), photo.height()), toVariant};
}

inline std::vector<PortraitVariant> portraitVariants(const Image8& photo) {
    std::vector<PortraitVariant> out;
    out.push_back({"portrait", 1.0, false, photo, Affine{}});
    out.push_back(turned(photo, 20));
    out.push_back(turned(photo, -20));
    out.push_back(halfSize(photo));
    out.push_back(doubleSize(photo));
    out.push_back(mirrored(photo));
    return out;
}

struct NamedPicture {
    std::string name;
    Image8 image;
};

// Parts of the portrait (512 x 512) without its face.
inline std::vector<NamedPicture> portraitWithoutFace(const Image8& photo) {
    return {
        {"suit_and_helmet", cropped(photo, 0, 260, 512, 252)},
        {"flag", cropped(photo, 0, 0, 140, 512)},
        {"shuttle", cropped(photo, 330, 0, 182, 300)},
        {"rocket_enlarged", enlarged(cropped(photo, 352, 0, 160, 300), 2)},
    };
}

// A frame of BGRX rows (the demo camera's) as RGB.
inline Image8 rgbFromBgrx(const std::vector<std::uint8_t>& bgrx, int width, int height) {
    Image8 out(width, height);
    for (std::size_t i = 0; i < out.pixelCount(); ++i) {
        out.data()[3 * i] = bgrx[4 * i + 2];
        out.data()[3 * i + 1] = bgrx[4 * i + 1];
        out.data()[3 * i + 2] = bgrx[4 * i];
    }
    return out;
}

// Pictures in which no face may be found: ImageMagick's built-in rose:, granite: and
// netscape: (written by the build into `magickDir`), the demo scene's chart, lamp and ramp
// (from one of its 640 x 360 frames, when one is given), parts of the portrait without its
// face, noise and grey.
inline std::vector<NamedPicture> picturesWithoutFace(const Image8& photo, const Image8& demoFrame640x360,
                                                     const std::filesystem::path& magickDir) {
    const auto magick = [&](const char* name) { return loadPicture(magickDir / (std::string(name) + ".png")); };
    std::vector<NamedPicture> pictures = {
        {"rose", magick("rose")},
        {"rose_enlarged", enlarged(magick("rose"), 4)},
        {"granite", magick("granite")},
        {"netscape", magick("netscape")},
        {"noise", noise(320, 240, 7)},
        {"plain_grey", plain(320, 240, 128)},
    };
    if (!demoFrame640x360.empty()) {
        // Right of the demo portrait: the colour chart, the lamp and the grey ramp.
        pictures.push_back({"demo_chart_and_lamp", cropped(demoFrame640x360, 352, 0, 288, 360)});
        pictures.push_back({"demo_ramp", cropped(demoFrame640x360, 0, 300, 640, 60)});
    }
    for (NamedPicture& part : portraitWithoutFace(photo)) pictures.push_back(std::move(part));
    return pictures;
}

}  // namespace lumetra::testing
