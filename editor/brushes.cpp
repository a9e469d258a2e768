#include "editor/brushes.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/tool_settings.h"
#include "editor/undo.h"
#include "terrain/terrain.h"

int brush_smooth_whole_disc = 0;

namespace {

// Smooth's kernel radius stays within this.
constexpr int KERNEL_MAX = 1024;

// The heights the brushes and samplers measure from.
const float* source_heights(const Terrain* t) {
  return editor_state.terrain == t && editor_state.baseline ? editor_state.baseline : t->heights;
}

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A grid index from a world-sized value that may be far outside the grid or
// not a number, clamped before the conversion.
int clamp_index(double v, int lo, int hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return (int)v;
}

double clamp_double(double v, double lo, double hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return v;
}

float sample_at(const Terrain* t, const float* h, int j, int i) {
  int s = t->size;
  return h[(size_t)clamp_int(i, 0, s - 1) * s + clamp_int(j, 0, s - 1)];
}

// The coarse surface at (u, v) in samples.
double level_surface(const Terrain* t, int level, double u, double v) {
  const float* h = source_heights(t);
  int last = t->size - 1;
  int shift = t->n - clamp_int(level, 0, t->n);
  int c = 1 << shift;
  u = clamp_double(u, 0, last);
  v = clamp_double(v, 0, last);
  int a = ((int)std::floor(u) >> shift) << shift;
  int b = ((int)std::floor(v) >> shift) << shift;
  double fu = (u - a) / c, fv = (v - b) / c;
  double h00 = sample_at(t, h, a, b), h10 = sample_at(t, h, a + c, b);
  double h01 = sample_at(t, h, a, b + c), h11 = sample_at(t, h, a + c, b + c);
  if ((((a >> shift) + (b >> shift)) & 1) == 0) {
    // Diagonal from (a, b) to (a + c, b + c).
    if (fv <= fu) return h00 + (h10 - h00) * fu + (h11 - h10) * fv;
    return h00 + (h01 - h00) * fv + (h11 - h01) * fu;
  }
  // Diagonal from (a + c, b) to (a, b + c).
  if (fu + fv <= 1) return h00 + (h10 - h00) * fu + (h01 - h00) * fv;
  return h11 + (h01 - h11) * (1 - fu) + (h10 - h11) * (1 - fv);
}

// The segment a brush application paints along, from a to b, and the
// squared distance of a point to it (to its nearest point: an end beyond
// the ends, the foot of the perpendicular in between).
struct Segment {
  double ax, az, dx, dz, inverse_l2;  // 1 / squared length, 0 for a point (or nearly one)

  double distance2(double px, double pz) const {
    double t = ((px - ax) * dx + (pz - az) * dz) * inverse_l2;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double ex = px - (ax + t * dx), ez = pz - (az + t * dz);
    return ex * ex + ez * ez;
  }
};

// Stores a brush result: within the grid, never while the ground is locked,
// never a value that is not a number.
void height_store(Terrain* t, int j, int i, float a) {
  if (t->deform_locked || !std::isfinite(a)) return;
  if (j < 0 || i < 0 || j >= t->size || i >= t->size) return;
  t->modified = 3;
  if (a > t->max_height) t->max_height = a;
  if (a < t->min_height) t->min_height = a;
  t->heights[(size_t)i * t->size + j] = a;
}

// One application of a brush over its sample box (clamped into the grid).
struct Stroke {
  Terrain* terrain;
  const float* base;
  Segment segment;
  double r, ri;
  int x0, x1, z0, z1;
  int submode;
  int gradient;          // a gradient brush: its steps are limited by the strength
  double step_fraction;  // min(2^Strength, 1)
};

// Every sample of the box within the outer radius moves toward the target
// that target(v, j, i, x, z) gives for it, weighted by its distance, and
// only ever farther from its baseline height v.
template <typename Target>
void stroke_paint(const Stroke& s, Target target) {
  Terrain* t = s.terrain;
  const double sp = t->spacing, r2 = s.r * s.r, ri2 = s.ri * s.ri;
  const double fade = s.r > s.ri ? 1 / (s.r - s.ri) : 0;
  const int store = !t->deform_locked;
  float low = t->min_height, high = t->max_height;
  int stored = 0;
  for (int i = s.z0; i <= s.z1; i++) {
    const double pz = i * sp;
    const size_t row = (size_t)i * t->size;
    for (int j = s.x0; j <= s.x1; j++) {
      const double px = j * sp;
      const double d2 = s.segment.distance2(px, pz);
      if (!(d2 < r2)) continue;
      double w = 1;
      if (d2 >= ri2) {
        double f = (std::sqrt(d2) - s.ri) * fade;
        w = 1 - 3 * f * f + 2 * f * f * f;
      }
      const double v = s.base[row + j];
      double a = v + (target(v, j, i, px, pz) - v) * w;
      const double h = t->heights[row + j];
      if (!(std::fabs(a - v) > std::fabs(h - v))) continue;
      if (s.gradient) {
        // Below Strength 0 a gradient is approached over several applications.
        double delta = (a - v) * s.step_fraction;
        a = delta >= 0 ? std::fmin(a, h + delta) : std::fmax(a, h + delta);
      }
      if (s.submode == SUBMODE_RAISE_ONLY && a < v) a = v;
      if (s.submode == SUBMODE_LOWER_ONLY && a > v) a = v;
      const float stored_height = (float)a;
      if (!store || !std::isfinite(stored_height)) continue;
      t->heights[row + j] = stored_height;
      low = stored_height < low ? stored_height : low;
      high = stored_height > high ? stored_height : high;
      stored = 1;
    }
  }
  if (!stored) return;
  t->modified = 3;
  t->min_height = low;
  t->max_height = high;
}

// What every application ends with: the box kept for undo and relit.
void application_finish(int x0, int z0, int x1, int z1) {
  editor_status_set("Update needed!");
  editor_ground_changed(x0, z0, x1, z1);
}

// Smooth's disc of baseline samples around (j, i): the half width of each
// of its rows, and a running sum along the row being treated.
struct SmoothKernel {
  int radius;
  std::vector<int> half;  // kernel row r + radius - 1
  int count;
  double sum;
  int column;  // the column the sum is for, or -2 when none
  int row;

  explicit SmoothKernel(double strength) {
    radius = clamp_index(strength, 1, KERNEL_MAX);
    count = 0;
    for (int r = -(radius - 1); r <= radius - 1; r++) {
      int w = (int)std::floor(std::sqrt((double)radius * radius - (double)r * r));
      half.push_back(w);
      count += 2 * w + 1;
    }
    sum = 0;
    column = -2;
    row = -1;
  }

  double whole(const Terrain* t, const float* h, int j, int i) {
    double s = 0;
    for (int k = 0; k < (int)half.size(); k++) {
      int rr = i + k - (radius - 1);
      for (int c = j - half[k]; c <= j + half[k]; c++) s += sample_at(t, h, c, rr);
    }
    return s;
  }

  double mean(const Terrain* t, const float* h, int j, int i) {
    if (brush_smooth_whole_disc || row != i || column != j - 1) {
      sum = whole(t, h, j, i);
    } else {
      for (int k = 0; k < (int)half.size(); k++) {
        int rr = i + k - (radius - 1);
        sum += (double)sample_at(t, h, j + half[k], rr) - sample_at(t, h, j - 1 - half[k], rr);
      }
    }
    row = i;
    column = j;
    return sum / count;
  }
};

// Smudge's target: the ground the stroke came from, averaged along the
// direction (ux, uz) over the strength in cells.
double smudge_target(const Terrain* t, double px, double pz, double ux, double uz, double strength) {
  double sum = 0;
  int count = 0;
  for (int k = 0; k * 0.5 < strength; k++) {
    double m = k * 0.5 * t->spacing;
    sum += level_surface(t, t->n, (px + m * ux) / t->spacing, (pz + m * uz) / t->spacing);
    count++;
  }
  return count ? sum / count : 0;
}

}  // namespace

float terrain_level_sample(const Terrain* t, int level, int j, int i) {
  return (float)level_surface(t, level, j, i);
}

float terrain_level_height(const Terrain* t, int level, float x, float z) {
  return (float)level_surface(t, level, (double)x / t->spacing, (double)z / t->spacing);
}

void editor_brush_apply() {
  EditorState& e = editor_state;
  Terrain* t = e.terrain;
  if (!t || !e.baseline) return;
  int mode = e.mode;
  float c[2];
  editor_cursor_world(c);
  double ux = 0, uz = 0;
  if (mode == MODE_SMUDGE) {
    double dx = (double)e.smudge_x - c[0], dz = (double)e.smudge_z - c[1];
    double d2 = dx * dx + dz * dz;
    if (!(d2 >= 1)) return;
    double d = std::sqrt(d2);
    ux = dx / d;
    uz = dz / d;
    e.smudge_x = (float)(c[0] + ux);
    e.smudge_z = (float)(c[1] + uz);
  }
  double ax = c[0], az = c[1];
  if (e.stroke_x >= 0) {
    ax = e.stroke_x;
    az = e.stroke_z;
  }
  e.stroke_x = c[0];
  e.stroke_z = c[1];

  double r = editor_brush_radius(), ri = editor_brush_inner_radius();
  double strength = std::exp2(editor_strength_slider.value);
  double sp = t->spacing;
  int last = t->size - 1;
  int x0 = clamp_index(std::floor((std::fmin(ax, c[0]) - r) / sp), 0, last);
  int x1 = clamp_index(std::ceil((std::fmax(ax, c[0]) + r) / sp), 0, last);
  int z0 = clamp_index(std::floor((std::fmin(az, c[1]) - r) / sp), 0, last);
  int z1 = clamp_index(std::ceil((std::fmax(az, c[1]) + r) / sp), 0, last);

  const double bx = c[0] - ax, bz = c[1] - az;
  const Stroke stroke = {t,  e.baseline, {ax, az, bx, bz, bx * bx + bz * bz > 1e-12 ? 1 / (bx * bx + bz * bz) : 0}, r, ri, x0, x1, z0, z1,
                         editor_submode_choice.selected, mode >= MODE_GRADIENT_LINEAR_PAINT,
                         strength < 1 ? strength : 1};
  const float* base = e.baseline;
  switch (mode) {
    case MODE_RAISE: stroke_paint(stroke, [=](double v, int, int, double, double) { return v + strength; }); break;
    case MODE_LOWER: stroke_paint(stroke, [=](double v, int, int, double, double) { return v - strength; }); break;
    case MODE_SMOOTH: {
      SmoothKernel kernel(strength);
      stroke_paint(stroke, [&](double, int j, int i, double, double) { return kernel.mean(t, base, j, i); });
      break;
    }
    case MODE_SMUDGE:
      stroke_paint(stroke, [=](double, int, int, double px, double pz) {
        return smudge_target(t, px, pz, ux, uz, strength);
      });
      break;
    case MODE_GRADIENT_LINEAR_PAINT:
    case MODE_GRADIENT_LINEAR_ADD: {
      const double add = mode == MODE_GRADIENT_LINEAR_ADD;
      stroke_paint(stroke, [=](double v, int, int, double px, double pz) {
        return gradient_linear_height((float)px, (float)pz) + add * v;
      });
      break;
    }
    case MODE_GRADIENT_RADIAL_PAINT:
    case MODE_GRADIENT_RADIAL_ADD: {
      const double add = mode == MODE_GRADIENT_RADIAL_ADD;
      stroke_paint(stroke, [=](double v, int, int, double px, double pz) {
        return gradient_radial_height((float)px, (float)pz) + add * v;
      });
      break;
    }
    default: return;
  }
  application_finish(x0, z0, x1, z1);
}

void editor_snap_apply() {
  EditorState& e = editor_state;
  Terrain* t = e.terrain;
  if (!t || !e.baseline) return;
  float c[2];
  editor_cursor_world(c);
  double strength = std::exp2(editor_strength_slider.value);
  int k = 0;
  while (k < t->n && t->spacing * std::exp2(k) < strength) k++;
  int level = t->n - k;
  int cell = 1 << k;
  int last = t->size - 1;
  int a = clamp_index(std::floor((double)c[0] / t->spacing), 0, last);
  int b = clamp_index(std::floor((double)c[1] / t->spacing), 0, last);
  a = a / cell * cell;
  b = b / cell * cell;
  int a1 = a + cell < last ? a + cell : last;
  int b1 = b + cell < last ? b + cell : last;
  for (int i = b; i <= b1; i++) {
    for (int j = a; j <= a1; j++) height_store(t, j, i, terrain_level_sample(t, level, j, i));
  }
  application_finish(a - 1, b - 1, a1 + 1, b1 + 1);
}

void brushes_step() {
  EditorState& e = editor_state;
  if (e.mode == MODE_SNAP) {
    if (e.step_count % 16 == 0) editor_snap_apply();
  } else if (e.mode >= MODE_RAISE && e.mode <= MODE_GRADIENT_RADIAL_ADD) {
    if (e.step_count % 32 == 0) editor_brush_apply();
  }
}
