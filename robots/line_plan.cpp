#include "robots/line_plan.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "files/util.h"
#include "platform/log.h"
#include "robots/robot_env.h"

namespace {

constexpr float TICK = 1.0f / 128;

// The circle's centre in double precision: a collinear centre lies 10^6
// steps away, where single precision has lost the 2.5 ft that matter.
void circle_centre(double out[2], const LineSample* a, const LineSample* b, const LineSample* c) {
  double dx = (double)b->x - a->x, dz = (double)b->z - a->z;
  double m1x = a->x + dx / 2, m1z = a->z + dz / 2;
  double hx = ((double)c->x - b->x) / 2, hz = ((double)c->z - b->z) / 2;
  double m2x = b->x + hx, m2z = b->z + hz;
  double den = dz * hx - dx * hz;
  double tau = std::fabs(den) > 1e-6 ? ((m2x - m1x) * hx + (m2z - m1z) * hz) / den : 1000000.0;
  out[0] = m1x + tau * dz;
  out[1] = m1z - tau * dx;
}

double horizontal(const double k[2], const LineSample& p) {
  double dx = p.x - k[0], dz = p.z - k[1];
  return std::sqrt(dx * dx + dz * dz);
}

// A line's final curve: the centre of its last three samples, the band of
// radii a follower must start in, and its end speed.
struct LineEnd {
  double centre[2];
  double low, high;
  float speed;
};

bool line_end(LineEnd* out, const LineSlot* a) {
  if (!a->samples || a->count <= 2) return false;
  const LineSample* end = &a->samples[a->count - 1];
  circle_centre(out->centre, end - 2, end - 1, end);
  double r = horizontal(out->centre, *end);
  out->low = r - 2.5 > 0 ? r - 2.5 : 0;
  out->high = r + 2.5;
  out->speed = std::fabs(end->speed);
  return true;
}

// x starts on the curve, along it, and no slower than 15 ft/s below its end.
bool line_end_leads_to(const LineEnd& end, const LineSlot* x) {
  if (!x->samples || x->count <= 1) return false;
  const LineSample* first = x->samples;
  if (end.speed > std::fabs(first[0].speed) + 15) return false;
  double d0 = horizontal(end.centre, first[0]);
  if (d0 * d0 < end.low * end.low || d0 * d0 > end.high * end.high) return false;
  return std::fabs(horizontal(end.centre, first[1]) - d0) <= 2;
}

int planned_id(const LineSlot* row, int k) {
  if (!row || k < 0 || k >= LINE_SLOTS) return 0;
  return row[k].tests >= 5 ? row[k].id : 0;
}

// The failure share of a line's runs, scaled and limited to 0..1.
float fail_share(const LineSlot* s, float scale) {
  float share = (float)s->fails / ((float)s->tests + (float)s->fails) * scale;
  return share < 0 ? 0 : share > 1 ? 1 : share;
}

int bit_length(int64_t v) {
  int b = 0;
  for (; v > 0; v >>= 1) b++;
  return b;
}

}  // namespace

int line_plan_entry(int type, int row) {
  if (!line_plan || type < 0 || type >= LINE_PLAN_CHOICES || row < 0 || row >= line_store_rows) return 0;
  return line_plan[type * line_store_rows + row];
}

void circle_through_points(LineSample* out, const LineSample* a, const LineSample* b, const LineSample* c) {
  double k[2];
  circle_centre(k, a, b, c);
  *out = LineSample{(float)k[0], a->y, (float)k[1], 0, 0};
}

int lines_connect(const LineSlot* i, const LineSlot* x) {
  LineEnd end;
  return line_end(&end, i) && line_end_leads_to(end, x);
}

int line_cost(const LineSlot* s, int type) {
  if (type == 3) {
    int64_t tests = s->tests, fails = s->fails;
    if (tests + fails > 5 && fails > 4 * tests) return 100000;
    int b = bit_length(tests + 4 * fails);
    return b == 0 ? 0 : (b + 4) * 1000;
  }
  int needed = type == 2 ? 1 : 5;
  if (s->tests < needed) return LINE_COST_UNTESTED;
  static const float SCALE[3] = {1.0f, 1.1428572f, 4.0f};
  float mean = (float)s->sum_mid / (float)s->tests;
  return (int)(mean + fail_share(s, SCALE[type < 0 ? 0 : type]) * (float)LINE_FAIL_PENALTY);
}

namespace {

// The connection matrix from row g to row h: for every line of g its final
// curve once, then each line of h against it. follows[i][x] is all ones
// when line x of h may follow line i; leads is set for lines with any.
// Rows of the matrices are padded to 48 so that the inner loops run in
// whole vector registers.
enum { PADDED = 48 };

struct Connections {
  int follows[LINE_SLOTS][PADDED];
  bool leads[LINE_SLOTS];
};

void connections_make(Connections* out, const LineSlot* g, const LineSlot* h) {
  for (int i = 0; i < LINE_SLOTS; i++) {
    out->leads[i] = false;
    for (int x = 0; x < PADDED; x++) out->follows[i][x] = 0;
    LineEnd end;
    if (!line_end(&end, &g[i])) continue;
    for (int x = 0; x < LINE_SLOTS; x++) {
      if (!line_end_leads_to(end, &h[x])) continue;
      out->follows[i][x] = -1;
      out->leads[i] = true;
    }
  }
}

}  // namespace

void robot_line_graph(unsigned char* back, LineChainCosts W, int a, int n, int type) {
  static Connections links;
  static int next[LINE_SLOTS][PADDED];
  static int via[LINE_SLOTS][PADDED];
  int cost[LINE_SLOTS];
  for (int step = 0; step < n; step++) {
    int sigma = a + step;
    const LineSlot* g = line_row(line_fold(sigma));
    const LineSlot* h = line_row(line_fold(sigma + 1));
    if (!g || !h) {
      for (int s = 0; s < LINE_SLOTS; s++)
        for (int x = 0; x < LINE_SLOTS; x++) W[s][x] = LINE_COST_NONE;
      return;
    }
    connections_make(&links, g, h);
    for (int i = 0; i < LINE_SLOTS; i++) cost[i] = line_cost(&g[i], type);
    if (step == 0) {
      for (int s = 0; s < LINE_SLOTS; s++)
        for (int x = 0; x < LINE_SLOTS; x++) W[s][x] = links.follows[s][x] ? cost[s] : LINE_COST_NONE;
      continue;
    }
    // For each start, every line k it reaches passes its cost on to the
    // lines that follow k; taking k in slot order with a strict comparison
    // leaves the lowest k on a tie.
    for (int s = 0; s < LINE_SLOTS; s++) {
      int* best = next[s];
      int* through = via[s];
      for (int x = 0; x < PADDED; x++) {
        best[x] = LINE_COST_NONE;
        through[x] = LINE_BACK_NONE;
      }
      for (int k = 0; k < LINE_SLOTS; k++) {
        if (W[s][k] >= LINE_COST_NONE || !links.leads[k]) continue;
        int64_t total = (int64_t)W[s][k] + cost[k];
        if (total >= LINE_COST_NONE) continue;
        int sum = (int)total;
        const int* follows = links.follows[k];
        for (int x = 0; x < PADDED; x++) {
          int better = follows[x] & -(sum < best[x]);
          best[x] = (best[x] & ~better) | (sum & better);
          through[x] = (through[x] & ~better) | (k & better);
        }
      }
    }
    for (int s = 0; s < LINE_SLOTS; s++) memcpy(W[s], next[s], sizeof W[s]);
    if (back) {
      unsigned char* b = back + (size_t)step * LINE_SLOTS * LINE_SLOTS;
      for (int s = 0; s < LINE_SLOTS; s++)
        for (int x = 0; x < LINE_SLOTS; x++) b[s * LINE_SLOTS + x] = (unsigned char)via[s][x];
    }
  }
}

void robot_lines_optimise(int* plan, int type) {
  int F = line_store_first, N = line_store_normal;
  if (!line_store || F <= 0 || N <= 0) return;
  int steps = F > N ? F : N;
  unsigned char* back = (unsigned char*)alloc_or_die((size_t)steps * LINE_SLOTS * LINE_SLOTS);
  static LineChainCosts W;

  // The cheapest closed loop of a normal lap, traced back from its end.
  robot_line_graph(back, W, F, N, type);
  int f = 0;
  for (int s = 1; s < LINE_SLOTS; s++)
    if (W[s][s] < W[f][f]) f = s;
  int normal_cost = W[f][f];
  bool loop = normal_cost < LINE_COST_NONE;
  int e = f;
  for (int i = N - 1; i >= 1; i--) {
    int k = loop && e < LINE_SLOTS ? back[((size_t)i * LINE_SLOTS + f) * LINE_SLOTS + e] : (int)LINE_BACK_NONE;
    plan[F + i] = planned_id(line_row(F + i), k);
    e = k;
  }
  plan[F] = loop ? planned_id(line_row(F), f) : 0;

  // The cheapest first lap into the loop's first line.
  robot_line_graph(back, W, 0, F, type);
  int w = 0;
  for (int s = 1; s < LINE_SLOTS; s++)
    if (W[s][f] < W[w][f]) w = s;
  int first_cost = W[w][f];
  bool lead_in = first_cost < LINE_COST_NONE;
  e = f;
  for (int j = F - 1; j >= 1; j--) {
    int k = lead_in && e < LINE_SLOTS ? back[((size_t)j * LINE_SLOTS + w) * LINE_SLOTS + e] : (int)LINE_BACK_NONE;
    plan[j] = planned_id(line_row(j), k);
    e = k;
  }
  plan[0] = lead_in ? planned_id(line_row(0), w) : 0;

  if (robot_debug_level()) {
    zent_log("First lap: %f\n", (double)((float)first_cost * TICK));
    zent_log("Normal lap: %f\n", (double)((float)normal_cost * TICK));
  }
  free(back);
}

void robot_lines_plan() {
  if (!line_plan || line_store_rows <= 0) return;
  for (int type = 0; type < LINE_PLAN_CHOICES; type++) robot_lines_optimise(line_plan + type * line_store_rows, type);
}
