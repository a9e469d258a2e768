/*
 * Turns a course into the complete set of files of a track folder, staged one by one and listed as
 * members of one archive. The work runs in a fixed order: the ground is shaped, quantised and
 * wrapped in a Terrain, the race plan is made from the course, then the scenery, the map and the
 * riders' lines are laid on that ground. Shaping the ground also stores the bed heights in the
 * course's samples, so it comes before the steps that read them. The lap time facts go through the
 * same ground, plan and lines, but skip the shading and stage nothing.
 */
#include "tools/databuild/track_data.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/png_codec.h"
#include "race/lighting.h"
#include "terrain/deform.h"
#include "terrain/heightfield.h"
#include "terrain/terrain.h"
#include "tools/databuild/art_image.h"
#include "tools/databuild/track_ground.h"
#include "tools/databuild/track_lines.h"
#include "tools/databuild/sun.h"
#include "tools/databuild/track_race.h"
#include "tools/databuild/track_tiles.h"

namespace {

const char STEP[] = "track";

// The track's light as its "lighting" file says it; the sun vector is
// written as given and made unit length on reading, as here.
const float* const SUN = SAMPLE_SUN;
// These colours go into the lighting file's text and, through track_light, into the baked shading,
// so changing them here keeps the two in step.
const float SUN_COLOUR[3] = {0.95f, 0.9f, 0.8f};
const float AMBIENT[3] = {0.42f, 0.45f, 0.5f};
const float GLOBAL_AMBIENT[3] = {0.2f, 0.2f, 0.22f};

std::string vector_text(const float v[3]) { return text_printf("[ %g %g %g ]", v[0], v[1], v[2]); }

std::string lighting_text() {
  std::string text;
  text += "sun_vector " + vector_text(SUN) + "\n";
  text += "sun_color " + vector_text(SUN_COLOUR) + "\n";
  text += "ambient " + vector_text(AMBIENT) + "\n";
  text += "global_ambient " + vector_text(GLOBAL_AMBIENT) + "\n";
  text += "fog [ 0.74 0.8 0.88 ] 0.00035\n";
  text += "near_plane 0.25\n";
  text += "far_plane 6000\n";
  text += "dynamic_lighting 0\n";
  // The sun's lens flare: a glow on the sun, then rings, discs and hexagons
  // along the line through the screen centre.
  text += "flare_element [ 0 1 ] [ 1 0.95 0.8 ] 0.3 @flare-glow.png\n";
  text += "flare_element [ 0 0.55 ] [ 0.55 0.65 1 ] 0.07 @flare-ring.png\n";
  text += "flare_element [ 0 0.25 ] [ 0.8 0.6 0.35 ] 0.04 @flare-disc.png\n";
  text += "flare_element [ 0 -0.2 ] [ 0.45 0.8 0.55 ] 0.06 @flare-hex.png\n";
  text += "flare_element [ 0 -0.55 ] [ 0.7 0.5 1 ] 0.11 @flare-ring.png\n";
  text += "flare_element [ 0.03 -0.95 ] [ 0.9 0.7 0.45 ] 0.15 @flare-hex.png\n";
  // The same vector as sun_vector above, so the flare stays in the direction the light comes from.
  text += "flare_vector " + vector_text(SUN) + "\n";
  return text;
}

// The same light as lighting_text writes, for use while building. Fields not set here keep their
// defaults. The sun vector is divided by its length, so it must not be zero.
Lighting track_light() {
  Lighting light = LIGHTING_DEFAULTS;
  float length = std::sqrt(SUN[0] * SUN[0] + SUN[1] * SUN[1] + SUN[2] * SUN[2]);
  for (int c = 0; c < 3; c++) {
    light.sun_vector[c] = SUN[c] / length;
    light.sun_color[c] = SUN_COLOUR[c];
    light.ambient[c] = AMBIENT[c];
    light.global_ambient[c] = GLOBAL_AMBIENT[c];
  }
  return light;
}

// A non-null grey selects 16-bit greyscale, and colour and channels are then ignored; otherwise
// colour is read as 8-bit pixels of the given channel count. Returns 0 on failure and leaves out
// as it was. The encoder's buffer is freed either way, after its bytes are copied.
int png_bytes(std::string* out, const uint16_t* grey, const uint8_t* colour, int width, int height, int channels) {
  PngMemory memory = {};
  PngIo io = png_memory_io(&memory);
  int ok = grey ? png_encode_gray16(&io, grey, width, height)
                : png_encode_rgba(&io, colour, width, height, channels, nullptr);
  if (ok) out->assign((const char*)memory.out, memory.out_size);
  free(memory.out);
  return ok;
}

// Puts each file in two places under one name: staged at tracks/<folder>/<name>, and listed in the
// archive as <folder>/<name>. A file that can't be staged is not listed.
struct TrackFiles {
  DataBuild* build;
  std::string folder;
  std::string archive;
  int add(const std::string& name, const std::string& bytes) {
    std::string staged = "tracks/" + folder + "/" + name;
    if (!staged_write(build, staged, bytes)) return build_fail(STEP, "can't stage " + staged);
    archive_member_add(build, archive, folder + "/" + name, staged);
    return 1;
  }
};

// Tyre marks: dark, tread-patterned and fading at the ends.
std::vector<uint8_t> tyre_texture(int width, int height) {
  std::vector<uint8_t> p((size_t)width * height * 4);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      // 0 on the centre line and 1 at the edge. In a 16 pixel wide texture the outermost pixel
      // centre gives 0.9375.
      double across = std::fabs((x + 0.5) / width * 2 - 1);
      double along = (y + 0.5) / height;
      // Bands of four rows alternate between full strength and 0.72, so the tread repeats every
      // eight rows.
      double tread = ((y / 4) % 2 == 0) ? 1.0 : 0.72;
      // Full strength is reached a sixth of the length from either end, about 21 rows in a texture
      // of 128.
      double fade = std::fmin(1, std::fmin(along, 1 - along) * 6);
      double edge = across < 0.75 ? 1 : std::fmax(0, (1 - across) * 4);
      uint8_t* q = &p[((size_t)y * width + x) * 4];
      q[0] = 46;
      q[1] = 34;
      q[2] = 26;
      // Only alpha varies; the colour is constant. The outermost pixel of 16 has edge 0.25, so a
      // strong band away from the ends gets 150 * 0.25 = 37.5, rounded to 38.
      q[3] = (uint8_t)std::lround(150 * tread * fade * edge);
    }
  }
  return p;
}

// A painted line: white with a worn, ragged edge.
std::vector<uint8_t> line_texture(int width, int height) {
  std::vector<uint8_t> p((size_t)width * height * 4);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      double across = std::fabs((x + 0.5) / width * 2 - 1);
      // Noise hashed from the pixel's position rather than drawn from a random generator, so each
      // build makes the same bytes. The unsigned products may wrap without harm.
      uint32_t h = (uint32_t)(x * 73856093u) ^ (uint32_t)(y * 19349663u);
      h = (h ^ (h >> 13)) * 0x5bd1e995u;
      double wear = ((h >> 8) & 255) / 255.0;
      double edge = across < 0.7 ? 1 : std::fmax(0, (1 - across) / 0.3);
      uint8_t* q = &p[((size_t)y * width + x) * 4];
      q[0] = 236;
      q[1] = 236;
      q[2] = 226;
      // Wear takes away at most a fifth: the solid middle lies between 180 and 225, and the outer
      // 30 percent of each half fades toward 0.
      q[3] = (uint8_t)std::lround(225 * edge * (0.8 + 0.2 * wear));
    }
  }
  return p;
}

// One decal line of the "decals" file. The decal's length runs along
// (sin angle, cos angle).
std::string decal_line(double x, double z, double dir_x, double dir_z, double length, double width, const std::string& name) {
  // Measured from +z toward +x: direction (0, 1) gives 0 and (1, 0) gives about 1.5708. The width
  // is written as a share of the length, so a mark 20 ft long and 1 ft wide ends in 0.05; length
  // must not be 0.
  double angle = std::atan2(dir_x, dir_z);
  return text_printf("[%f %f] %f %f %f %s\n", x, z, angle, length, width / length, name.c_str());
}

std::string decals_text(const Course* course, const std::string& folder) {
  std::string tyre = "@" + folder + "/decal-tyre.png", line = "@" + folder + "/decal-line.png";
  std::string text;
  const CourseSample* gate = course_at(course, course->start_s);
  // The normal points across the track. The painted lines take it as their direction, because a
  // decal's long side follows its direction; being 4 ft shorter than the width, they stop 2 ft
  // inside each edge.
  double nx = -gate->tz, nz = gate->tx;
  // The start line across the straight, and the line where the start zone ends.
  text += decal_line(gate->x, gate->z, nx, nz, gate->width - 4, 1.5, line);
  const CourseSample* end = course_at(course, course->start_s + 150);
  text += decal_line(end->x, end->z, -end->tz, end->tx, end->width - 4, 1.5, line);
  // Launch marks from the gate, one per few lanes, slightly fanned.
  for (int lane = -4; lane <= 4; lane++) {
    // Lanes are 9 ft apart with a small fixed shift so that they don't look ruled. The remainder
    // keeps its sign: lane 2 lands at 18 + 1.6 = 19.6 ft, lane -4 at -36 - 0.8 = -36.8 ft.
    double offset = lane * 9.0 + ((lane * 7) % 3) * 0.8;
    // Between 38 and 56 ft. Adding 7 before the second remainder keeps negative lanes in range:
    // lane -4 gives -6, then 1, so 41 ft.
    double run = 38 + (lane * 5 % 7 + 7) % 7 * 3;
    double spread = lane * 0.006;
    // Outer lanes lean outward, by about 1.4 degrees at lane 4. The sum is longer than a unit
    // vector, hence the division by len.
    double dx = gate->tx + nx * spread, dz = gate->tz + nz * spread;
    double len = std::hypot(dx, dz);
    dx /= len;
    dz /= len;
    // A decal is placed by its centre, so half the run plus 3 ft makes the mark begin 3 ft past
    // the gate.
    double cx = gate->x + nx * offset + dx * (run * 0.5 + 3), cz = gate->z + nz * offset + dz * (run * 0.5 + 3);
    text += decal_line(cx, cz, dx, dz, run, 1.1, tyre);
  }
  // Marks through the first turn, following the centre line.
  for (int k = 0; k < 8; k++) {
    // Eight marks 18 ft apart and 20 ft long, so each reaches 2 ft past the start of the next
    // along the track, while the offset cycles through -4, 0 and 4 ft.
    const CourseSample* c = course_at(course, course->start_s + 330 + k * 18.0f);
    double offset = (k % 3 - 1) * 4.0;
    text += decal_line(c->x - c->tz * offset, c->z + c->tx * offset, c->tx, c->tz, 20, 1.0, tyre);
  }
  return text;
}

// The grip of the surface each tile throws under a wheel, so the lines can
// ask the ground as the game does.
void tiles_grip_set(Terrain* terrain, const std::vector<TrackTile>& tiles) {
  terrain->tile_count = (int)tiles.size();
  for (size_t t = 0; t < tiles.size() && t < TERRAIN_MAX_TILES; t++) {
    // A tile blended from two materials gets the grip of the more slippery one.
    float a = track_material_grip(tiles[t].a), b = track_material_grip(tiles[t].b);
    terrain->tile_properties[t].friction[0] = a < b ? a : b;
  }
}

// Indexed by skill, 0 to 2, in the same order as SKILLS in track_lap_facts.
const char* const LINES_FILES[3] = {"lines_novice", "lines_amateur", "lines_expert"};

}  // namespace

std::string track_course_facts(const Course* course) {
  // Indexed by CourseFeatureKind, so a new kind needs its name here at the same position as in the
  // enum.
  static const char* const KINDS[] = {"plain", "start", "tabletop", "double", "rhythm", "whoops"};
  std::string text;
  text += text_printf("folder %s\n", course->folder.c_str());
  text += text_printf("lap_length %.1f\n", course->lap_length);
  text += text_printf("start %.1f width %.1f\n", course->start_s, course->start_width);
  for (const CourseFeature& f : course->features) {
    text += text_printf("feature %s %.1f %.1f\n", KINDS[f.kind], f.start, f.length);
  }
  // The largest size of either value over the lap; the sign, which depends on the side, is
  // dropped.
  float berm = 0, camber = 0;
  for (const CourseSample& c : course->samples) {
    berm = std::fmax(berm, std::fabs(c.berm));
    camber = std::fmax(camber, std::fabs(c.cross_slope));
  }
  text += text_printf("berm %.3f off_camber %.3f\n", berm, camber);
  return text;
}

namespace {

// A track's ground as the game loads it, the heights quantised as the
// height file stores them, with its shading and shadows when asked for, and
// its tiles with their grip: what the race files and the lines are laid on.
struct TrackGround {
  int size = 0;
  float min_height = 0, max_height = 0;
  std::vector<uint16_t> samples;
  std::vector<float> heights;
  // shadow_file holds 255 for lit ground as the file stores it, and shadows holds the reverse, 0
  // for lit, as the Terrain takes it.
  std::vector<uint8_t> shading, shadows, shadow_file, tilemap;
  std::vector<TrackTile> tiles;
  Terrain* terrain = nullptr;  // over the vectors above
  // Frees the calloc'd block; free accepts null if it was never made. The struct is handed on by
  // pointer or reference, because a copy would free the same block twice.
  ~TrackGround() { free(terrain); }
};

int track_ground_make(Course& course, int n, bool shaded, TrackGround* g) {
  // Two to the power n + 1 cells and one closing sample: n = 9 gives 1025 a side, n = 6 gives 129.
  const int size = g->size = (1 << (n + 1)) + 1;
  std::vector<float> shaped;
  if (course.flat) {
    shaped.assign((size_t)size * size, 0.0f);
    // track_ground_heights, which otherwise sets the beds, is not run for a flat course.
    for (CourseSample& c : course.samples) c.bed = 0;
  } else {
    track_ground_heights(&course, n, TRACK_SPACING, &shaped);
  }
  float lowest = shaped[0], highest = shaped[0];
  for (float h : shaped) {
    lowest = std::fmin(lowest, h);
    highest = std::fmax(highest, h);
  }
  // Whole feet print exactly in the header, so the game reads back the
  // range the samples were made with.
  g->min_height = std::floor(lowest) - 1;
  // The extra foot keeps the range from being empty: level ground at 0 gets -1 to 1, and heights
  // from 3.4 to 87.2 get 2 to 89.
  g->max_height = std::ceil(highest) + 1;
  g->samples.resize((size_t)size * size);
  g->terrain = (Terrain*)calloc(1, sizeof(Terrain));
  if (!g->terrain) return build_fail(STEP, "out of memory");
  Terrain* terrain = g->terrain;
  terrain_set_grid(terrain, n, TRACK_SPACING);
  g->heights.resize((size_t)size * size);
  for (size_t k = 0; k < g->samples.size(); k++) {
    g->samples[k] = heightfield_sample(shaped[k], g->min_height, g->max_height);
    g->heights[k] = heightfield_height(g->min_height, g->max_height, g->samples[k]);
  }
  g->shading.resize((size_t)size * size * 3);
  g->shadows.resize((size_t)size * size);
  // The Terrain borrows these buffers, so they are sized first and must not be resized while it is
  // in use.
  terrain->heights = g->heights.data();
  terrain->shading = g->shading.data();
  terrain->shadows = g->shadows.data();
  terrain->min_height = g->min_height;
  terrain->max_height = g->max_height;
  // The shadow rays read the heights and max_height set just above, so this can't move up. Without
  // shading, both maps stay filled with zeros and shadow_file stays empty.
  if (shaded) {
    Lighting light = track_light();
    track_ground_shadows(terrain, light.sun_vector, &g->shadow_file);
    for (size_t k = 0; k < g->shadows.size(); k++) g->shadows[k] = (uint8_t)(255 - g->shadow_file[k]);
    terrain_reshade_with(terrain, &light, 0, 0, size - 1, size - 1);
  }
  g->tiles = track_tiles();
  g->tilemap = track_tilemap(&course, g->tiles, n, TRACK_SPACING);
  terrain->tile_map = g->tilemap.data();
  tiles_grip_set(terrain, g->tiles);
  return 1;
}

// The three skills' lines over the ground and their main variants' lap times.
int track_lines_make(const Course& course, const TrackGround& g, const RacePlan& plan, std::string lines[3],
                     float lap_seconds[3]) {
  LineTiming timing = race_plan_line_timing(&course, plan);
  for (int skill = 0; skill < 3; skill++) {
    // An empty text is the sign of failure, and it ends the build of all three skills.
    lines[skill] = track_lines_text(&course, g.terrain, timing, skill, &lap_seconds[skill]);
    if (lines[skill].empty()) return build_fail(STEP, course.folder + ": can't lay out " + LINES_FILES[skill]);
  }
  return 1;
}

// Every file of one track folder from its course, packed into one archive.
int track_folder_build(DataBuild* build, Course& course, int n, const std::string& archive) {
  TrackFiles files = {build, course.folder, archive};
  TrackGround ground;
  if (!track_ground_make(course, n, true, &ground)) return 0;
  const int size = ground.size;
  Terrain* terrain = ground.terrain;
  const std::vector<uint16_t>& samples = ground.samples;
  const std::vector<uint8_t>& shading = ground.shading;
  const std::vector<uint8_t>& shadow_file = ground.shadow_file;
  const std::vector<TrackTile>& tiles = ground.tiles;
  const std::vector<uint8_t>& tilemap = ground.tilemap;
  float min_height = ground.min_height, max_height = ground.max_height;

  RacePlan plan;
  std::string error;
  std::vector<TrackFile> race_files;
  // The scenery needs the finished plan, so it is tried only when the plan succeeds; error then
  // holds the message of whichever step failed.
  if (!race_plan_make(&course, &plan, &error) || !race_scenery_make(&course, plan, terrain, &race_files, &error)) {
    return build_fail(STEP, course.folder + ": " + error);
  }
  ArtImage map = track_map_image(&course, terrain);
  std::string lines[3];
  float laps[3];
  // Up to here nothing has been staged, so a course that can't be laid out leaves no partial
  // folder behind.
  if (!track_lines_make(course, ground, plan, lines, laps)) return 0;

  std::string png;
  if (!png_bytes(&png, samples.data(), nullptr, size, size, 1)) return build_fail(STEP, "can't encode terrain.png");
  // The samples in terrain.png are only positions within this height range, so header and image
  // must come from the same ground.
  std::string header = text_printf("%d %f %f %f\n", n, TRACK_SPACING, min_height, max_height);
  // Shared by both images after their P6 or P5 mark. At 1025 a side the shading has three bytes a
  // sample, 3151875 in all, and the shadows one.
  std::string image_header = text_printf("%d %d\n255\n", size, size);
  if (!files.add("desc", course.long_name + "\n" + course.description + "\n") ||
      !files.add("lighting", lighting_text()) ||
      !files.add("terrain.hf", header) || !files.add("terrain.png", png) ||
      !files.add("shadingx2.ppm", "P6\n" + image_header + std::string(shading.begin(), shading.end())) ||
      !files.add("shadows.pgm", "P5\n" + image_header + std::string(shadow_file.begin(), shadow_file.end())) ||
      !files.add("timing_gates", timing_gates_text(plan)) || !files.add("map.png", png_bytes(map, nullptr))) {
    return 0;
  }
  for (const TrackFile& f : race_files) {
    if (!files.add(f.name, f.bytes)) return 0;
  }

  if (!files.add("tileinfo", track_tileinfo(tiles, course.folder))) return 0;
  for (int skill = 0; skill < 3; skill++)
    if (!files.add(LINES_FILES[skill], lines[skill])) return 0;
  // Ground tiles are opaque and stored with three channels; each goes under its own tile name.
  for (const TrackTile& tile : tiles) {
    std::vector<uint8_t> pixels = track_tile_texture(tile);
    if (!png_bytes(&png, nullptr, pixels.data(), TILE_TEXTURE_SIZE, TILE_TEXTURE_SIZE, 3)) {
      return build_fail(STEP, "can't encode " + tile.name);
    }
    if (!files.add(tile.name, png)) return 0;
  }
  if (!files.add("tilemap", std::string(tilemap.begin(), tilemap.end()))) return 0;

  std::vector<uint8_t> tyre = tyre_texture(16, 128), line = line_texture(16, 128);
  // Four channels, because the mark's shape lies in its alpha. The size must match the one given
  // to tyre_texture, and the file name the one in decals_text.
  if (!png_bytes(&png, nullptr, tyre.data(), 16, 128, 4) || !files.add("decal-tyre.png", png)) {
    return build_fail(STEP, "can't make decal-tyre.png");
  }
  if (!png_bytes(&png, nullptr, line.data(), 16, 128, 4) || !files.add("decal-line.png", png)) {
    return build_fail(STEP, "can't make decal-line.png");
  }
  return files.add("decals", decals_text(&course, course.folder));
}

}  // namespace

// Fills the beds of the caller's course as a side effect. Any failing step gives an empty string,
// and the plan's error message is dropped.
std::string track_lap_facts(Course* course, int n) {
  TrackGround ground;
  RacePlan plan;
  std::string error, lines[3];
  float laps[3];
  if (!track_ground_make(*course, n, false, &ground) || !race_plan_make(course, &plan, &error) ||
      !track_lines_make(*course, ground, plan, lines, laps))
    return "";
  static const char* const SKILLS[3] = {"novice", "amateur", "expert"};
  std::string text;
  for (int skill = 0; skill < 3; skill++) text += text_printf("lap_time %s %.2f\n", SKILLS[skill], laps[skill]);
  return text;
}

// Unlike track_course_facts, this writes a feature's kind as its enum number, so reordering the
// enum changes the output.
std::string track_course_centreline(const Course* course) {
  std::string text = text_printf("start %f\nfinish %f\nrunup %f\n", course->start_s, course->finish_s, course->runup_s);
  for (const CourseFeature& f : course->features) text += text_printf("feature %d %f %f\n", f.kind, f.start, f.length);
  for (const CourseSample& c : course->samples) {
    text += text_printf("%f %f %f %f %f %f %d\n", c.s, c.x, c.z, c.tx, c.tz, c.width, c.leg);
  }
  return text;
}

int track_step(DataBuild* build) {
  Course quarnridge;
  // The world's width is its cell count times the spacing: 1024 * 2 = 2048 ft here, and 128 * 2 =
  // 256 ft for the flat loop below.
  course_quarnridge(&quarnridge, (float)(1 << (TRACK_N + 1)) * TRACK_SPACING);
  quarnridge.description =
      "Hillside motocross: a wide start straight, berms, tabletops, doubles, a rhythm section, whoops and "
      "off-camber turns.";
  // A failure here ends the step before the test track is begun.
  if (!track_folder_build(build, quarnridge, TRACK_N, quarnridge.folder + ".saf")) return 0;
  Course flatloop;
  course_flatloop(&flatloop, (float)(1 << (TEST_TRACK_N + 1)) * TRACK_SPACING);
  flatloop.description = "A small level oval for testing.";
  return track_folder_build(build, flatloop, TEST_TRACK_N, TEST_TRACK_ARCHIVE);
}
