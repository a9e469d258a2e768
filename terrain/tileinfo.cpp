#include "terrain/tileinfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/scanf.h"
#include "files/stream.h"
#include "files/util.h"
#include "terrain/ground_assets.h"

namespace {

const float MIN_CURVE_SPEED = 9.5367431640625e-07f;  // 2^-20: a given point never ends the list
const float PI = 3.14159265358979323846f;

// The physical range of a tile's figures. A figure outside it is brought to
// its nearer end, with a warning: a typo in a track's files must not hand
// the physics a force or a count it cannot take.
struct FigureRange {
  float lo, hi;
};

// A grip coefficient of 4 is four times that of a tyre on dry dirt.
const FigureRange FRICTION_RANGE = {0, 4};
// 1000 ft/s (680 mph) is beyond any ride; the speeds of curve points and
// the speeds of the roost and the ruts stay below it.
const FigureRange SPEED_RANGE = {0, 1000};
// Rolling resistance in lbf. At 64 lbf a wheel (0.56 slug, the lightest
// of the catalogue) loses at most 0.9 ft/s in one step, so the resistance
// slows it and never turns it back.
const FigureRange ROLL_RESIST_RANGE = {0, 64};

// Where a figure was read, for the warnings that name it.
struct LineAt {
  const char* reader;  // "tileinfo" or "texturelist"
  const char* file;
  int line;
};

// The figure brought into its range; a figure outside it warns with the
// file, the line and the key.
float figure_limit(const LineAt& at, const char* key, float value, FigureRange range) {
  float limited = value < range.lo ? range.lo : value > range.hi ? range.hi : value;
  if (limited != value) {
    console_printf("%s warning: '%.900s' line %d: %s %g brought to %g\n", at.reader, at.file, at.line, key,
                   (double)value, (double)limited);
  }
  return limited;
}

// A curve point's speed: in its range, and never 0, which would end the list.
float curve_speed(const LineAt& at, const char* key, float value) {
  float speed = figure_limit(at, key, value, SPEED_RANGE);
  return speed < MIN_CURVE_SPEED ? MIN_CURVE_SPEED : speed;
}

// The numbers of a value, read with the game's own "%f" from the text of
// a line: 1 when all count of them convert and are finite.
int value_floats(const char* text, int count, float* out) {
  Stream* stream = stream_open_memory(text, strlen(text));
  if (!stream) return 0;
  int got = 0;
  if (count == 1) got = stream_scanf(stream, "%f", &out[0]);
  else if (count == 2) got = stream_scanf(stream, "%f %f", &out[0], &out[1]);
  else got = stream_scanf(stream, "%f %f %f", &out[0], &out[1], &out[2]);
  stream_close(stream);
  if (got != count) return 0;
  for (int k = 0; k < count; k++) {
    if (!std::isfinite(out[k])) return 0;
  }
  return 1;
}

// The low 8 bits of a number truncated toward zero to an integer.
int low_byte(double value) {
  double t = std::trunc(value);
  if (!(std::fabs(t) < 9007199254740992.0)) return 0;  // beyond 2^53 every integer is a multiple of 256
  return (int)((long long)t & 255);
}

void warn(const char* text) { console_print(text); }

struct PendingTile {
  TileProperties properties;
  int friction_points;
  int roll_points;
  int roost_count;
  unsigned texture;
  GroundImage image;
  const char* name;  // the texture value, interned
};

void pending_reset(PendingTile* tile, unsigned roost_texture) {
  tile_properties_default(&tile->properties);
  for (RoostType& r : tile->properties.roost) r.texture = roost_texture;
  tile->friction_points = 0;
  tile->roll_points = 0;
  tile->roost_count = 0;
  tile->texture = 0;
  tile->image = {nullptr, 0, 0};
  tile->name = "";
}

// Puts the points of one curve in ascending speed by exchanging pairs; equal
// speeds keep their order.
void sort_friction(TileProperties* t, int count) {
  for (int i = 0; i < count - 1; i++) {
    for (int j = i + 1; j < count; j++) {
      if (t->friction_speeds[j] < t->friction_speeds[i]) {
        float v = t->friction[i], s = t->friction_speeds[i];
        t->friction[i] = t->friction[j];
        t->friction_speeds[i] = t->friction_speeds[j];
        t->friction[j] = v;
        t->friction_speeds[j] = s;
      }
    }
  }
}

void sort_roll_resist(TileProperties* t, int count) {
  for (int i = 0; i < count - 1; i++) {
    for (int j = i + 1; j < count; j++) {
      if (t->roll_resist_speeds[j] < t->roll_resist_speeds[i]) {
        float a = t->roll_resist[i][0], b = t->roll_resist[i][1], s = t->roll_resist_speeds[i];
        t->roll_resist[i][0] = t->roll_resist[j][0];
        t->roll_resist[i][1] = t->roll_resist[j][1];
        t->roll_resist_speeds[i] = t->roll_resist_speeds[j];
        t->roll_resist[j][0] = a;
        t->roll_resist[j][1] = b;
        t->roll_resist_speeds[j] = s;
      }
    }
  }
}

// The name a tile goes by in transition codes: its texture name without the
// leading '@' and without the folder part.
const char* transition_name(const char* texture_name) {
  const char* name = texture_name;
  if (*name == '@') name++;
  const char* slash = strrchr(name, '/');
  return slash ? slash + 1 : name;
}

void load_tile_texture(Terrain* terrain, int tile, const char* name) {
  terrain->tile_textures[tile] = 0;
  terrain->tile_pixels[tile] = nullptr;
  terrain->tile_width[tile] = 0;
  terrain->tile_height[tile] = 0;
  if (terrain->method == GROUND_TEXTURE_SOFTWARE) {
    GroundImage image;
    if (ground_image_load(name, &image)) {
      terrain->tile_pixels[tile] = image.pixels;
      terrain->tile_width[tile] = image.width;
      terrain->tile_height[tile] = image.height;
    }
  } else {
    terrain->tile_textures[tile] = ground_texture_load(name);
  }
}

void assign_transitions(Terrain* terrain, const char* const* names) {
  for (int t = 0; t < terrain->tile_count; t++) {
    int code = tile_transition_code(names[t], names, terrain->tile_count);
    terrain->tile_transition[t] = code == -1 ? (t << 16) | (t << 8) : code;
  }
}

// The words of a "roost" value: split at blanks, with double-quoted
// stretches kept whole and their quotes dropped. Returns the next word in
// word, or 0 at the end.
int next_roost_word(const char** text, char* word, int size) {
  const char* p = *text;
  auto is_split = [](char c) { return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\b'; };
  while (*p && is_split(*p)) p++;
  if (!*p) {
    *text = p;
    return 0;
  }
  int length = 0;
  bool quoted = false;
  while (*p && (quoted || !is_split(*p))) {
    if (*p == '"') {
      quoted = !quoted;
    } else if (length < size - 1) {
      word[length++] = *p;
    }
    p++;
  }
  word[length] = 0;
  *text = p;
  return 1;
}

enum RoostKey {
  ROOST_TEXTURE, ROOST_SPLASH, ROOST_COUNT, ROOST_DIG, ROOST_SLIP_THRESHOLD, ROOST_SLOW_ANGLE,
  ROOST_FAST_ANGLE, ROOST_SLOW_SPEED, ROOST_FAST_SPEED, ROOST_SIZE, ROOST_GROW, ROOST_DRAG,
  ROOST_VSCALE, ROOST_RANDOMIZE, ROOST_R, ROOST_G, ROOST_B, ROOST_A, ROOST_FADE_R, ROOST_FADE_G,
  ROOST_FADE_B, ROOST_FADE_A, ROOST_KEYS
};

const char* const ROOST_KEY_NAMES[ROOST_KEYS] = {
    "texture=", "splash=", "count=", "dig=", "slip_threshold=", "slow_angle=", "fast_angle=",
    "slow_speed=", "fast_speed=", "size=", "grow=", "drag=", "vscale=", "randomize=", "r=", "g=",
    "b=", "a=", "fade_r=", "fade_g=", "fade_b=", "fade_a="};

// The range of each number of a roost type; the colour and fade bytes take
// any number by their low 8 bits.
FigureRange roost_range(int key) {
  switch (key) {
    case ROOST_COUNT: return {0, 2000};  // the whole particle pool
    case ROOST_SLIP_THRESHOLD: case ROOST_RANDOMIZE: return SPEED_RANGE;
    case ROOST_SLOW_ANGLE: case ROOST_FAST_ANGLE: return {0, 2 * PI};
    case ROOST_SLOW_SPEED: case ROOST_FAST_SPEED: return {0, 10000};  // wheel spin, rad/s
    case ROOST_SIZE: return {0, 16};                                  // ft
    case ROOST_GROW: return {0, 64};                                  // ft/s
    case ROOST_DRAG: return {0, 64};  // per second: a particle never turns back within a tick
    default: return {0, 16};          // dig and vscale, factors
  }
}

float* roost_float_field(RoostType* r, int key) {
  switch (key) {
    case ROOST_COUNT: return &r->count;
    case ROOST_DIG: return &r->dig;
    case ROOST_SLIP_THRESHOLD: return &r->slip_threshold;
    case ROOST_SLOW_ANGLE: return &r->slow_angle;
    case ROOST_FAST_ANGLE: return &r->fast_angle;
    case ROOST_SLOW_SPEED: return &r->slow_speed;
    case ROOST_FAST_SPEED: return &r->fast_speed;
    case ROOST_SIZE: return &r->size;
    case ROOST_GROW: return &r->grow;
    case ROOST_DRAG: return &r->drag;
    case ROOST_VSCALE: return &r->vscale;
    case ROOST_RANDOMIZE: return &r->randomize;
    default: return nullptr;
  }
}

void read_roost(RoostType* roost, const char* value, const LineAt& at) {
  roost->kind = 1;
  char word[1024];
  const char* p = value;
  while (next_roost_word(&p, word, sizeof word)) {
    int key = 0;
    while (key < ROOST_KEYS && strncmp(word, ROOST_KEY_NAMES[key], strlen(ROOST_KEY_NAMES[key])) != 0) key++;
    if (key == ROOST_KEYS) {
      char message[128];
      snprintf(message, sizeof message, "tileinfo warning: unknown roost parameter '%.40s'\n", word);
      warn(message);
      continue;
    }
    const char* number = word + strlen(ROOST_KEY_NAMES[key]);
    if (key == ROOST_TEXTURE) {
      roost->texture = ground_texture_load(number);
      continue;
    }
    float v = 0;
    int ok = value_floats(number, 1, &v);
    if (!ok) v = 0;
    if (key == ROOST_SPLASH) {
      if (v != 0) roost->kind = 2;
      continue;
    }
    if (!ok) {
      char message[96];
      int name_length = (int)strlen(ROOST_KEY_NAMES[key]) - 1;
      snprintf(message, sizeof message, "tileinfo warning: bad %.*s\n", name_length, ROOST_KEY_NAMES[key]);
      warn(message);
    }
    if (float* field = roost_float_field(roost, key)) {
      char name[32];
      snprintf(name, sizeof name, "roost %.*s", (int)strlen(ROOST_KEY_NAMES[key]) - 1, ROOST_KEY_NAMES[key]);
      *field = figure_limit(at, name, v, roost_range(key));
    } else if (key >= ROOST_R && key <= ROOST_A) {
      roost->color[key - ROOST_R] = (uint8_t)low_byte(v);
    } else {
      roost->fade[key - ROOST_FADE_R] = (int8_t)(uint8_t)low_byte(v * (1.0 / 128.0));
    }
  }
}

const char* const ERODE_KEYS[TILE_ERODE_VALUES] = {
    "erode_depth", "erode_lower", "erode_upper", "erode_displacement",
    "erode_radius", "erode_max_slope", "erode_off_speed", "erode_on_speed"};

// Depth and lengths in ft, speeds in ft/s, the slope as a ratio.
const FigureRange ERODE_RANGES[TILE_ERODE_VALUES] = {
    {0, 16}, SPEED_RANGE, SPEED_RANGE, {0, 64}, {0, 64}, {0, 1000}, SPEED_RANGE, SPEED_RANGE};

void commit_tile(Terrain* terrain, PendingTile* pending, const char** names) {
  int t = terrain->tile_count;
  TileProperties* tile = &terrain->tile_properties[t];
  sort_friction(&pending->properties, pending->friction_points);
  sort_roll_resist(&pending->properties, pending->roll_points);
  *tile = pending->properties;
  terrain->tile_textures[t] = pending->texture;
  terrain->tile_pixels[t] = pending->image.pixels;
  terrain->tile_width[t] = pending->image.width;
  terrain->tile_height[t] = pending->image.height;
  names[t] = transition_name(pending->name);
  terrain->tile_count = t + 1;
}

// Splits a line into its key and its value; 0 for an empty line.
int split_line(char* line, char** key, char** value) {
  char* p = line;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
  if (!*p) return 0;
  *key = p;
  while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
  char* key_end = p;
  while (*p == ' ' || *p == '\t') p++;
  *value = p;
  p[strcspn(p, "\r\n")] = 0;
  *key_end = 0;
  return 1;
}

}  // namespace

void roost_type_default(RoostType* roost, unsigned texture) {
  roost->kind = 0;
  roost->texture = texture;
  roost->count = 10;
  roost->dig = 1;
  roost->slip_threshold = 4;
  roost->slow_angle = PI / 2;
  roost->fast_angle = PI / 16;
  roost->slow_speed = 0;
  roost->fast_speed = 64;
  roost->size = 0.25f;
  roost->grow = 4;
  roost->drag = 0.5f;
  roost->vscale = 1;
  roost->randomize = 15;
  for (int c = 0; c < 4; c++) roost->color[c] = 255;
  roost->fade[0] = roost->fade[1] = roost->fade[2] = 0;
  roost->fade[3] = -2;
}

void tile_properties_default(TileProperties* tile) {
  for (int k = 0; k < TILE_CURVE_POINTS; k++) {
    tile->friction[k] = 1.0f;
    tile->friction_speeds[k] = k == 0 ? 1.0f : 0.0f;
    tile->roll_resist[k][0] = 5.0f;
    tile->roll_resist[k][1] = 15.0f;
    tile->roll_resist_speeds[k] = k == 0 ? 1.0f : 0.0f;
  }
  for (RoostType& r : tile->roost) roost_type_default(&r, 0);
  static const float erode[TILE_ERODE_VALUES] = {1.0f, 50.0f, 150.0f, 2.0f, 4.0f, 0.25f, 10.0f, 15.0f};
  for (int k = 0; k < TILE_ERODE_VALUES; k++) tile->erode[k] = erode[k];
}

int tileinfo_read(Terrain* terrain, Stream* stream, const char* file) {
  const char* names[TERRAIN_MAX_TILES];
  unsigned roost_texture = ground_texture_load("@roost.png");
  PendingTile pending;
  pending_reset(&pending, roost_texture);
  terrain->tile_count = 0;
  char line[1024];
  LineAt at = {"tileinfo", file, 0};
  int line_ended = 1;
  while (terrain->tile_count < TERRAIN_MAX_TILES && stream_gets(stream, line, sizeof line)) {
    // A line longer than the buffer comes in parts, all of one line number.
    if (line_ended) at.line++;
    line_ended = strchr(line, '\n') != nullptr;
    char *key, *value;
    if (!split_line(line, &key, &value)) continue;
    if (strcmp(key, "texture") == 0) {
      pending.name = string_intern(value);
      pending.texture = 0;
      pending.image = {nullptr, 0, 0};
      if (terrain->method == GROUND_TEXTURE_SOFTWARE) ground_image_load(value, &pending.image);
      else pending.texture = ground_texture_load(value);
    } else if (strcmp(key, "friction") == 0) {
      TileProperties* t = &pending.properties;
      float v[2];
      if (pending.friction_points == TILE_CURVE_POINTS) {
        warn("tileinfo warning: too many friction points\n");
      } else if (!value_floats(value, 2, v)) {
        warn("tileinfo warning: bad friction parameters\n");
      } else {
        t->friction[pending.friction_points] = figure_limit(at, "friction", v[0], FRICTION_RANGE);
        t->friction_speeds[pending.friction_points] = curve_speed(at, "friction speed", v[1]);
        pending.friction_points++;
      }
    } else if (strcmp(key, "roll_resist") == 0) {
      TileProperties* t = &pending.properties;
      float v[3];
      if (pending.roll_points == TILE_CURVE_POINTS) {
        warn("tileinfo warning: too many roll_resist points\n");
      } else if (!value_floats(value, 3, v)) {
        warn("tileinfo warning: bad roll_resist parameters\n");
      } else {
        t->roll_resist[pending.roll_points][0] = figure_limit(at, "roll_resist", v[0], ROLL_RESIST_RANGE);
        t->roll_resist[pending.roll_points][1] = figure_limit(at, "roll_resist", v[1], ROLL_RESIST_RANGE);
        t->roll_resist_speeds[pending.roll_points] = curve_speed(at, "roll_resist speed", v[2]);
        pending.roll_points++;
      }
    } else if (strcmp(key, "roost") == 0) {
      if (pending.roost_count == TILE_ROOST_TYPES) {
        warn("tileinfo warning: too many roost types\n");
      } else {
        read_roost(&pending.properties.roost[pending.roost_count++], value, at);
      }
    } else if (strcmp(key, "addtile") == 0) {
      commit_tile(terrain, &pending, names);
      pending_reset(&pending, roost_texture);
    } else {
      int e = 0;
      while (e < TILE_ERODE_VALUES && strcmp(key, ERODE_KEYS[e]) != 0) e++;
      char message[1100];
      if (e < TILE_ERODE_VALUES) {
        float v;
        if (value_floats(value, 1, &v)) {
          pending.properties.erode[e] = figure_limit(at, ERODE_KEYS[e], v, ERODE_RANGES[e]);
        } else {
          snprintf(message, sizeof message, "tileinfo warning: bad %s\n", ERODE_KEYS[e]);
          warn(message);
        }
      } else {
        snprintf(message, sizeof message, "tileinfo warning: Unknown identifier '%.950s'\n", key);
        warn(message);
      }
    }
  }
  assign_transitions(terrain, names);
  return 1;
}

int texturelist_read(Terrain* terrain, Stream* stream, const char* file) {
  const char* names[TERRAIN_MAX_TILES];
  unsigned roost_texture = ground_texture_load("@roost.png");
  terrain->tile_count = 0;
  char line[1023];
  LineAt at = {"texturelist", file, 0};
  int line_ended = 1;
  while (stream_gets(stream, line, sizeof line)) {
    if (line_ended) at.line++;
    line_ended = strchr(line, '\n') != nullptr;
    char* p = line;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v') p++;
    if (!*p) continue;
    if (terrain->tile_count == TERRAIN_MAX_TILES) break;
    float f = 1.0f, a = 5.0f, b = 15.0f;
    char* name = p;
    float v[3];
    int after = 0;
    Stream* numbers = stream_open_memory(p, strlen(p));
    if (numbers && stream_scanf(numbers, "%f %f %f %n", &v[0], &v[1], &v[2], &after) == 3) {
      name = p + after;
      // Numbers that are not finite are refused; the tile keeps the defaults.
      if (std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2])) {
        f = figure_limit(at, "friction", v[0], FRICTION_RANGE);
        a = figure_limit(at, "roll_resist", v[1], ROLL_RESIST_RANGE);
        b = figure_limit(at, "roll_resist", v[2], ROLL_RESIST_RANGE);
      }
    }
    stream_close(numbers);
    // The name runs to the end of the line; a CR before the newline is not part of it.
    name[strcspn(name, "\r\n")] = 0;
    if (!*name) continue;
    int t = terrain->tile_count;
    char data_name[1100];
    snprintf(data_name, sizeof data_name, "@%s", name);
    load_tile_texture(terrain, t, data_name);
    TileProperties* tile = &terrain->tile_properties[t];
    tile_properties_default(tile);
    tile->friction[0] = f;
    tile->roll_resist[0][0] = a;
    tile->roll_resist[0][1] = b;
    for (int k = 0; k < TILE_ROOST_TYPES; k++) tile->roost[k].texture = roost_texture;
    tile->roost[0].kind = 1;
    names[t] = string_intern(transition_name(data_name));
    terrain->tile_count = t + 1;
  }
  assign_transitions(terrain, names);
  return 1;
}

int tile_transition_code(const char* name, const char* const* names, int count) {
  // Index of the first tile whose name is the part [begin, end) followed by '.'.
  auto find = [&](const char* begin, size_t length) {
    for (int i = 0; i < count; i++) {
      if (strncmp(names[i], begin, length) == 0 && names[i][length] == '.') return i;
    }
    return -1;
  };
  const char* dash = strchr(name, '-');
  if (!dash || dash == name) return -1;
  int a = find(name, (size_t)(dash - name));
  if (a < 0) return -1;
  const char* rest = dash + 1;
  if (strncmp(rest, "alt", 3) == 0 && rest[3] >= '0' && rest[3] <= '9') return (a << 16) | (a << 8);
  const char* second_dash = strchr(rest, '-');
  if (!second_dash) return -1;
  int b = find(rest, (size_t)(second_dash - rest));
  // A second part that names no tile makes no transition: the tile is its own plain tile.
  if (b < 0) return -1;
  const char* digits = second_dash + 1;
  int mask = 0;
  for (int k = 0; k < 4; k++) {
    if (digits[k] != '0' && digits[k] != '1') return (a << 16) | (b << 8);
    mask = (mask << 1) | (digits[k] - '0');
  }
  return (a << 16) | (b << 8) | mask;
}

float tile_friction(const TileProperties* tile, float speed) {
  double s2 = (double)speed * speed;
  int k = 0;
  while (k < TILE_CURVE_POINTS && tile->friction_speeds[k] != 0 &&
         !((double)tile->friction_speeds[k] * tile->friction_speeds[k] > s2)) {
    k++;
  }
  if (k == 0) return tile->friction[0];
  if (k == TILE_CURVE_POINTS || tile->friction_speeds[k] == 0) return tile->friction[k - 1];
  double lo = (double)tile->friction_speeds[k - 1] * tile->friction_speeds[k - 1];
  double hi = (double)tile->friction_speeds[k] * tile->friction_speeds[k];
  double t = (s2 - lo) / (hi - lo);
  if (!(t >= 0)) t = 0;
  if (t > 1) t = 1;
  return (float)(tile->friction[k - 1] + t * (tile->friction[k] - tile->friction[k - 1]));
}

void tile_roll_resist(const TileProperties* tile, float speed, float out[2]) {
  int k = 0;
  while (k < TILE_CURVE_POINTS && tile->roll_resist_speeds[k] != 0 && !(tile->roll_resist_speeds[k] > speed)) k++;
  const float* chosen = nullptr;
  if (k == 0) chosen = tile->roll_resist[0];
  else if (k == TILE_CURVE_POINTS || tile->roll_resist_speeds[k] == 0) chosen = tile->roll_resist[k - 1];
  if (chosen) {
    out[0] = chosen[0];
    out[1] = chosen[1];
    return;
  }
  double lo = tile->roll_resist_speeds[k - 1], hi = tile->roll_resist_speeds[k];
  double t = (speed - lo) / (hi - lo);
  if (!(t >= 0)) t = 0;
  if (t > 1) t = 1;
  for (int c = 0; c < 2; c++) {
    out[c] = (float)(tile->roll_resist[k - 1][c] + t * (tile->roll_resist[k][c] - tile->roll_resist[k - 1][c]));
  }
}
