// Draws the program's icon, a radio mast sending waves, at 16, 32 and 48 pixels and
// writes it as a Windows .ico file (32-bit colour with alpha, and the AND mask).
//
//   make_icon <output.ico>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

struct Colour {
  uint8_t red, green, blue;
};
const Colour kMastBlue = {0x1f, 0x3f, 0xa8};
const Colour kWaveRed = {0xc8, 0x1e, 0x1e};

struct Point {
  double x, y;
};

double DistanceToSegment(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The picture in a unit square, y downwards: which colour covers `p`, if any.
const Colour* Paint(Point p, double stroke) {
  const Point apex = {0.5, 0.42}, left_foot = {0.28, 0.92}, right_foot = {0.72, 0.92};
  const Point wave_centre = {0.5, 0.40};
  // Waves: three arcs above the mast head, 50 degrees either side of straight up.
  double radius = std::hypot(p.x - wave_centre.x, p.y - wave_centre.y);
  double angle = std::atan2(std::fabs(p.x - wave_centre.x), wave_centre.y - p.y);
  if (p.y < wave_centre.y && angle < 50.0 * M_PI / 180.0) {
    for (double wave : {0.12, 0.21, 0.30}) {
      if (std::fabs(radius - wave) < stroke / 2) return &kWaveRed;
    }
  }
  if (std::fabs(p.x - 0.5) < 0.06 && p.y > 0.34 && p.y < 0.46) return &kWaveRed;  // mast head
  bool mast = DistanceToSegment(p, apex, left_foot) < stroke / 2 ||
              DistanceToSegment(p, apex, right_foot) < stroke / 2 ||
              DistanceToSegment(p, {0.22, 0.92}, {0.78, 0.92}) < stroke / 2;
  return mast ? &kMastBlue : nullptr;
}

// One image, bottom-up BGRA rows, then the AND mask (set where fully transparent).
std::vector<uint8_t> DrawImage(int size) {
  const int samples = 4;  // per pixel side: smooth edges
  const double stroke = std::max(1.3, size / 20.0) / size;
  std::vector<uint8_t> pixels(size * size * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int covered = 0;
      const Colour* colour = nullptr;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          Point p = {(x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size};
          if (const Colour* c = Paint(p, stroke)) {
            ++covered;
            colour = c;
          }
        }
      }
      if (!colour) continue;
      uint8_t* pixel = &pixels[((size - 1 - y) * size + x) * 4];
      pixel[0] = colour->blue;
      pixel[1] = colour->green;
      pixel[2] = colour->red;
      pixel[3] = static_cast<uint8_t>(255 * covered / (samples * samples));
    }
  }
  const int mask_stride = ((size + 31) / 32) * 4;
  std::vector<uint8_t> mask(mask_stride * size, 0);
  for (int row = 0; row < size; ++row) {
    for (int x = 0; x < size; ++x) {
      if (pixels[(row * size + x) * 4 + 3] == 0) mask[row * mask_stride + x / 8] |= 0x80 >> (x % 8);
    }
  }
  std::vector<uint8_t> image;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) image.push_back(v >> (8 * i)); };
  auto put16 = [&](uint16_t v) { image.push_back(v & 0xff); image.push_back(v >> 8); };
  put32(40);  // BITMAPINFOHEADER
  put32(size);
  put32(size * 2);  // colour and mask
  put16(1);
  put16(32);
  put32(0);
  put32(static_cast<uint32_t>(pixels.size() + mask.size()));
  for (int i = 0; i < 4; ++i) put32(0);
  image.insert(image.end(), pixels.begin(), pixels.end());
  image.insert(image.end(), mask.begin(), mask.end());
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon <output.ico>\n");
    return 2;
  }
  const int sizes[] = {16, 32, 48};
  std::vector<std::vector<uint8_t>> images;
  for (int size : sizes) images.push_back(DrawImage(size));

  std::vector<uint8_t> file;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) file.push_back(v >> (8 * i)); };
  auto put16 = [&](uint16_t v) { file.push_back(v & 0xff); file.push_back(v >> 8); };
  put16(0);
  put16(1);  // icon
  put16(static_cast<uint16_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<uint8_t>(sizes[i]));
    file.push_back(static_cast<uint8_t>(sizes[i]));
    file.push_back(0);  // no palette
    file.push_back(0);
    put16(1);   // planes
    put16(32);  // bits per pixel
    put32(static_cast<uint32_t>(images[i].size()));
    put32(offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out ? 0 : 1;
}
