/*
 * Makes the ground of a track: the list of tiles, the pixels of each, the text that says how each
 * behaves under a wheel, and the map of which tile lies where. The map stores indices into the
 * list from track_tiles, so the tile info must be written from that same list in the same order.
 * Pixels come from hashed noise that repeats over one tile, which lets neighbours join without a
 * seam. The map gives every tile corner a surface by its distance from the track, then looks up
 * the tile whose corner bits match. Nothing is kept between calls.
 */
#include "tools/databuild/track_tiles.h"

#include <cmath>
#include <cstdio>

namespace {

// Indexed by material, as are ALTS and SURFACE, so all three must follow the order of the
// constants. The names also become file names.
const char* const MATERIAL_NAMES[MATERIAL_COUNT] = {"dirt", "loose", "grass", "sand"};
const int PERIOD = TILE_TEXTURE_SIZE - 2 * TILE_TEXTURE_BORDER;  // 112 texels of tile

// The pairs of neighbouring surfaces that get transition tiles: (a, b).
const int PAIRS[][2] = {
    {MATERIAL_LOOSE, MATERIAL_DIRT},
    {MATERIAL_GRASS, MATERIAL_LOOSE},
    {MATERIAL_GRASS, MATERIAL_DIRT},
    {MATERIAL_GRASS, MATERIAL_SAND},
};

// Variants per surface.
const int ALTS[MATERIAL_COUNT] = {1, 1, 2, 1};

// Unsigned arithmetic wraps by definition, so negative coordinates are fine and equal inputs give
// equal noise.
uint32_t hash3(int x, int y, uint32_t seed) {
  uint32_t h = (uint32_t)x * 0x8da6b343u ^ (uint32_t)y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

double lattice(int x, int y, int cells_x, int cells_y, uint32_t seed) {
  // The second modulo handles negatives, which the border texels produce: with 7 cells, -1 becomes
  // 6 and 7 becomes 0. This wrap is what makes the noise periodic.
  x = ((x % cells_x) + cells_x) % cells_x;
  y = ((y % cells_y) + cells_y) % cells_y;
  return (hash3(x, y, seed) & 0xffffff) / (double)0xffffff;
}

// Value noise in 0..1 repeating every PERIOD texels in both directions.
double periodic_noise(double px, double py, int cells_x, int cells_y, uint32_t seed) {
  double fx = px * cells_x / PERIOD, fy = py * cells_y / PERIOD;
  int ix = (int)std::floor(fx), iy = (int)std::floor(fy);
  double tx = fx - ix, ty = fy - iy;
  // Eases the weights so the slope is zero at lattice points; plain linear weights would show
  // creases along the cells.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  double a = lattice(ix, iy, cells_x, cells_y, seed), b = lattice(ix + 1, iy, cells_x, cells_y, seed);
  double c = lattice(ix, iy + 1, cells_x, cells_y, seed), d = lattice(ix + 1, iy + 1, cells_x, cells_y, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double fbm(double px, double py, uint32_t seed) {
  // Cell counts must be whole numbers for the pattern to close on itself; these make cells of 16,
  // 8, 4 and 2 texels.
  const int cells[] = {7, 14, 28, 56};
  double sum = 0, weight = 0.5, total = 0;
  for (int k = 0; k < 4; k++) {
    sum += weight * periodic_noise(px, py, cells[k], cells[k], seed + k * 101);
    total += weight;
    weight *= 0.5;
  }
  // The weights add up to 0.9375, so dividing brings the sum back to 0..1.
  return sum / total;
}

// Channels on a 0..255 scale, left unclamped until to_byte so that blending works on the full
// values.
struct Rgb {
  double r, g, b;
};

// The colour of a surface at a texel of its repeating pattern.
Rgb surface_colour(int material, int variant, double px, double py) {
  // Every pair of surface and variant draws on its own noise; variant 0 is the plain tile.
  uint32_t seed = 1000u * (uint32_t)(material + 1) + 37u * (uint32_t)variant;
  double n = fbm(px, py, seed) - 0.5;
  // One cell per texel, sampled at texel centres, so the value is the mean of four lattice points.
  double fine = periodic_noise(px, py, 112, 112, seed + 7) - 0.5;
  switch (material) {
    case MATERIAL_DIRT: {
      // Hard-packed track dirt with light pebbles and faint tyre streaks.
      double streak = periodic_noise(px, py, 8, 56, seed + 11) - 0.5;
      // The four points must average above 0.92, so only a few texels become pebbles.
      double pebble = fine > 0.42 ? 28 : 0;
      return {118 + 40 * n + 14 * fine + 10 * streak + pebble, 84 + 30 * n + 10 * fine + 8 * streak + pebble,
              56 + 20 * n + 6 * fine + 5 * streak + pebble * 0.8};
    }
    case MATERIAL_LOOSE: {
      // Churned dirt in clumps with dark hollows.
      double clump = periodic_noise(px, py, 28, 28, seed + 3) - 0.5;
      double hollow = clump < -0.3 ? -26 : 0;
      return {142 + 45 * n + 30 * clump + 12 * fine + hollow, 100 + 32 * n + 22 * clump + 9 * fine + hollow,
              64 + 20 * n + 14 * clump + 6 * fine + hollow * 0.7};
    }
    case MATERIAL_GRASS: {
      // Blades drawn out along z, with dry patches.
      double blade = periodic_noise(px, py, 112, 14, seed + 5) - 0.5;
      // Only noise above 0.58 counts: 0.68 gives 0.3, adding 21 to red and 12 to green. The shift
      // and separate seed keep the patches independent of n.
      double dry = std::fmax(0, fbm(px + 31, py + 17, seed + 9) - 0.58) * 3;
      return {62 + 30 * n + 22 * blade + 70 * dry, 104 + 38 * n + 34 * blade + 40 * dry,
              36 + 16 * n + 10 * blade + 10 * dry};
    }
    // The ripples make five whole waves per tile, and the noise bending them is periodic too, so
    // they meet at the seam.
    default: {
      // Sand with wind ripples.
      double ripple = std::sin(2 * 3.14159265358979 * (py * 5.0 / PERIOD + 0.6 * fbm(px, py, seed + 13)));
      return {198 + 22 * n + 10 * fine + 8 * ripple, 176 + 20 * n + 9 * fine + 7 * ripple,
              128 + 16 * n + 6 * fine + 6 * ripple};
    }
  }
}

// Clamps before the cast, since an out-of-range value would wrap to a wrong colour.
uint8_t to_byte(double v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

// Finished lines of the tile info, joined as they stand, so each string must end in a newline.
struct SurfaceNumbers {
  const char* friction;
  const char* roll_resist;
  const char* roost;
  const char* erode;
};

// What each surface does under a wheel: grip falls with sliding speed,
// loose ground and sand drag more and throw more, grass grips least.
const SurfaceNumbers SURFACE[MATERIAL_COUNT] = {
    {"friction 1.15 3\nfriction 1.05 15\nfriction 0.9 40\n", "roll_resist 4 14 5\nroll_resist 5 16 40\n",
     "roost count=10 dig=1 slip_threshold=4 size=0.25 grow=4 r=122 g=90 b=62 fade_a=-200\n",
     "erode_depth 1\nerode_displacement 2\n"},
    {"friction 0.95 3\nfriction 0.85 15\nfriction 0.72 40\n", "roll_resist 7 20 5\nroll_resist 9 26 40\n",
     "roost count=18 dig=1.6 slip_threshold=3 size=0.3 grow=5 r=144 g=104 b=66 fade_a=-180\n"
     "roost count=5 dig=0.5 slip_threshold=6 size=0.6 grow=1 drag=0.8 r=104 g=76 b=50 fade_a=-120\n",
     "erode_depth 1.6\nerode_displacement 2.5\nerode_radius 4.5\n"},
    {"friction 0.85 3\nfriction 0.7 15\nfriction 0.55 40\n", "roll_resist 6 18 5\nroll_resist 6 18 40\n",
     "roost count=4 dig=0.4 slip_threshold=6 size=0.2 grow=3 r=84 g=112 b=52 fade_a=-256\n",
     "erode_depth 0.4\nerode_displacement 1\n"},
    {"friction 0.9 3\nfriction 0.8 15\nfriction 0.7 40\n", "roll_resist 12 36 5\nroll_resist 14 40 40\n",
     "roost count=25 dig=2 slip_threshold=2.5 size=0.35 grow=6 drag=0.6 r=204 g=184 b=134 fade_a=-160\n",
     "erode_depth 2\nerode_displacement 3\nerode_max_slope 0.35\n"},
};

}  // namespace

float track_material_grip(int material) {
  if (material < 0 || material >= MATERIAL_COUNT) return 1;
  float grip = 1, speed = 0;
  // Reads just the first friction line, the grip at the lowest speed: 1.15 for dirt, 0.85 for
  // grass.
  sscanf(SURFACE[material].friction, "friction %f %f", &grip, &speed);
  return grip;
}

namespace {

double smoothstep(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t * t * (3 - 2 * t);
}

// Distance from (x, z) to the nearest centre-line sample, less its half
// width: below 0 on the track; reach when no sample is that near.
double track_distance(const Course* course, const CourseGrid* grid, double x, double z, double reach) {
  double best = reach;
  for (int i : course_grid_near(grid, x, z)) {
    const CourseSample& c = course->samples[i];
    double d = std::hypot(c.x - x, c.z - z) - c.width * 0.5;
    if (d < best) best = d;
  }
  return best;
}

// Sand pits in hollows away from the track.
bool sandy(double x, double z) {
  // Depends on position alone. The sum peaks at 1.35, so 0.95 leaves only scattered patches.
  return std::sin(x / 83.0 + 1.3) * std::sin(z / 67.0 + 0.4) + 0.35 * std::sin((x - z) / 41.0) > 0.95;
}

}  // namespace

// Plain tiles come first, so a plain tile's index equals its material, and track_tilemap relies on
// them preceding their variants. With 4 plain tiles, 5 variants and 4 pairs of 14 masks there are
// 65, which fits the map's bytes.
std::vector<TrackTile> track_tiles() {
  std::vector<TrackTile> tiles;
  for (int m = 0; m < MATERIAL_COUNT; m++) tiles.push_back({std::string(MATERIAL_NAMES[m]) + ".png", m, m, 0, 0});
  for (int m = 0; m < MATERIAL_COUNT; m++) {
    for (int k = 1; k <= ALTS[m]; k++) {
      tiles.push_back({std::string(MATERIAL_NAMES[m]) + "-alt" + std::to_string(k) + ".png", m, m, 0, k});
    }
  }
  for (auto& pair : PAIRS) {
    // Masks 0 and 15 would be all one surface, which the plain tiles already cover.
    for (int mask = 1; mask < 15; mask++) {
      char name[64];
      snprintf(name, sizeof name, "%s-%s-%d%d%d%d.png", MATERIAL_NAMES[pair[0]], MATERIAL_NAMES[pair[1]], (mask >> 3) & 1,
               (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);
      tiles.push_back({name, pair[0], pair[1], mask, 0});
    }
  }
  return tiles;
}

std::vector<uint8_t> track_tile_texture(const TrackTile& tile) {
  const int size = TILE_TEXTURE_SIZE;
  std::vector<uint8_t> pixels((size_t)size * size * 3);
  // Corner values of b: (u, v) = (0, 0) is -x -z (bit 8), (1, 0) bit 4,
  // (0, 1) bit 2, (1, 1) bit 1.
  double c00 = (tile.mask >> 3) & 1, c10 = (tile.mask >> 2) & 1, c01 = (tile.mask >> 1) & 1, c11 = tile.mask & 1;
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      // Pattern coordinates: the tile spans 0..PERIOD, the border wraps round.
      double px = x - TILE_TEXTURE_BORDER + 0.5, py = y - TILE_TEXTURE_BORDER + 0.5;
      Rgb colour = surface_colour(tile.a, tile.alt, px, py);
      if (tile.a != tile.b) {
        // Clamped, so the border repeats the blend found at the tile's edge while the pattern
        // itself wraps.
        double u = std::fmin(1, std::fmax(0, px / PERIOD)), v = std::fmin(1, std::fmax(0, py / PERIOD));
        // Along an edge only its two corners count, so two tiles sharing them blend alike there.
        double field = c00 * (1 - u) * (1 - v) + c10 * u * (1 - v) + c01 * (1 - u) * v + c11 * u * v;
        // The same ragged edge for every transition, so neighbours meet.
        field += 0.36 * (fbm(px, py, 777) - 0.5);
        // Below 0.44 the texel is all a, above 0.56 all b, with a narrow blend between.
        double w = smoothstep((field - 0.44) / 0.12);
        Rgb other = surface_colour(tile.b, 0, px, py);
        colour = {colour.r + (other.r - colour.r) * w, colour.g + (other.g - colour.g) * w,
                  colour.b + (other.b - colour.b) * w};
      }
      uint8_t* p = &pixels[((size_t)y * size + x) * 3];
      p[0] = to_byte(colour.r);
      p[1] = to_byte(colour.g);
      p[2] = to_byte(colour.b);
    }
  }
  return pixels;
}

std::string track_tileinfo(const std::vector<TrackTile>& tiles, const std::string& folder) {
  std::string text;
  for (const TrackTile& tile : tiles) {
    int corners_b = 0;
    for (int bit = 0; bit < 4; bit++) corners_b += (tile.mask >> bit) & 1;
    // A tie of two corners each goes to a, as do plain tiles, whose mask is 0.
    int surface = corners_b > 2 ? tile.b : tile.a;  // the surface under most of the tile
    const SurfaceNumbers& s = SURFACE[surface];
    text += "texture @" + folder + "/" + tile.name + "\n";
    text += s.friction;
    text += s.roll_resist;
    text += s.roost;
    text += s.erode;
    text += "addtile\n";
  }
  return text;
}

std::vector<uint8_t> track_tilemap(const Course* course, const std::vector<TrackTile>& tiles, int n, float spacing) {
  int r = 1 << n;
  double tile_size = 2.0 * spacing;
  float widest = 0;
  for (const CourseSample& c : course->samples) widest = std::fmax(widest, c.width * 0.5f);
  CourseGrid grid;
  // The reach exceeds the widest half width plus the 40 ft asked of track_distance, so no sample
  // that matters is missed.
  course_grid_build(course, (float)(r * tile_size), 16, widest + 41, &grid);
  // The surface at every tile corner.
  std::vector<uint8_t> corner((size_t)(r + 1) * (r + 1));
  for (int j = 0; j <= r; j++) {
    for (int i = 0; i <= r; i++) {
      double x = i * tile_size, z = j * tile_size;
      double d = track_distance(course, &grid, x, z, 40);
      int m = MATERIAL_GRASS;
      // On a 30 ft track, dirt reaches 12 ft from the centre line and loose ground 20 ft. Sand
      // starts beyond 25 ft from the edge, which keeps it off tiles with loose corners unless a
      // tile spans over 20 ft; PAIRS has no such blend.
      if (d < -3) m = MATERIAL_DIRT;
      else if (d < 5) m = MATERIAL_LOOSE;
      else if (d > 25 && sandy(x, z)) m = MATERIAL_SAND;
      corner[(size_t)j * (r + 1) + i] = (uint8_t)m;
    }
  }
  // The tile of each corner pattern.
  auto find = [&](int a, int b, int mask) {
    for (int t = 0; t < (int)tiles.size(); t++) {
      if (tiles[t].a == a && tiles[t].b == b && tiles[t].mask == mask && tiles[t].alt == 0) return t;
    }
    return -1;
  };
  std::vector<uint8_t> map((size_t)r * r);
  for (int tz = 0; tz < r; tz++) {
    for (int tx = 0; tx < r; tx++) {
      int c[4] = {corner[(size_t)tz * (r + 1) + tx], corner[(size_t)tz * (r + 1) + tx + 1],
                  corner[(size_t)(tz + 1) * (r + 1) + tx], corner[(size_t)(tz + 1) * (r + 1) + tx + 1]};
      const int bits[4] = {8, 4, 2, 1};
      int tile = -1;
      if (c[0] == c[1] && c[0] == c[2] && c[0] == c[3]) {
        // A plain surface, or now and then one of its variants.
        std::vector<int> choices;
        // Needs at least one plain tile per surface in the list, or choices would be empty.
        for (int t = 0; t < (int)tiles.size(); t++) {
          if (tiles[t].a == c[0] && tiles[t].b == c[0]) choices.push_back(t);
        }
        uint32_t h = hash3(tx, tz, 4242);
        // One tile in five draws from all choices, the plain one included, so about one dirt tile
        // in ten is a variant. Dividing by 5 first keeps the pick from depending on the test.
        tile = (h % 5 == 0) ? choices[h / 5 % choices.size()] : choices[0];
      } else {
        // PAIRS lists each blend one way round, so both orders are tried. Corners loose, loose,
        // dirt, dirt give a = loose, b = dirt and mask 2 + 1 = 3.
        for (int k = 0; k < 4 && tile < 0; k++) {
          for (int l = 0; l < 4 && tile < 0; l++) {
            int a = c[k], b = c[l];
            if (a == b) continue;
            int mask = 0;
            // Cleared when a third surface turns up, which no tile can show.
            bool two = true;
            for (int q = 0; q < 4; q++) {
              if (c[q] == b) mask |= bits[q];
              else if (c[q] != a) two = false;
            }
            if (two) tile = find(a, b, mask);
          }
        }
        if (tile < 0) tile = find(c[0], c[0], 0);  // no tile blends these: the first corner's surface
      }
      map[(size_t)tz * r + tx] = (uint8_t)tile;
    }
  }
  return map;
}
