// The world frame's rules without a context: the start flagger's walk and
// textures, the finish flagger's by the leader's lap, the animations moved
// over only on a change, the incident flags for the waving flaggers, the
// ghost's fading and the draw modes.
#include "render/frame_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/texture_anim.h"
#include "net/client.h"
#include "physics/rider.h"
#include "platform/vector.h"
#include "race/race_state.h"
#include "race/track.h"
#include "render/rider_draw.h"
#include "support/physics_harness.h"

namespace {

TEST(StartFlagger, WalksAndWavesFromTheStarterTick) {
  // D = floor(640 / 128) = 5 s; a walk of 3 s from D + 1.
  struct Case {
    float t, walk, u;
    int texture;
  } cases[] = {
      {0, 3, 0, 0},     {5.05f, 3, 0, 0}, {5.2f, 3, 0, 1},   {5.5f, 3, 0, 2},   {6, 3, 0, 3},
      {7.5f, 3, 0.5f, 3}, {9, 3, 1, 4},   {20, 3, 1, 4},
      // A walk of no duration, or a negative one: at A before D + 1, at B after.
      {5.99f, 0, 0, 2}, {6, 0, 1, 4},     {5.99f, -2, 0, 2}, {6.5f, -2, 1, 4},
  };
  for (const Case& c : cases) {
    float u;
    int texture;
    start_flagger_frame(c.t, c.walk, &u, &texture);
    EXPECT_FLOAT_EQ(u, c.u) << c.t << " " << c.walk;
    EXPECT_EQ(texture, c.texture) << c.t << " " << c.walk;
  }
}

TEST(FinishFlagger, TexturesByTheLeadersLap) {
  // Three laps, the second the halfway lap.
  struct Case {
    int lap, texture;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
  for (const Case& c : cases) EXPECT_EQ(finish_flagger_texture(c.lap, 3, 1), c.texture) << c.lap;
  // One lap: it is the last one from the start.
  EXPECT_EQ(finish_flagger_texture(0, 1, 1000000), 2);
  struct LapCase {
    int gates, first, normal, lap;
  } laps[] = {{0, 4, 3, 0}, {3, 4, 3, 0}, {4, 4, 3, 1}, {6, 4, 3, 1}, {7, 4, 3, 2}, {9, 4, 0, 0}, {0, 0, 0, 0}};
  for (const LapCase& c : laps) EXPECT_EQ(lap_of(c.gates, c.first, c.normal), c.lap) << c.gates;
}

TEST(GhostAndModes, OpacityAndDrawModes) {
  struct Case {
    float d, g, opacity;
  } cases[] = {{4, 10, 0}, {5, 10, 0}, {7.5f, 10, 0.5f}, {10, 10, 1}, {12, 10, 1}, {0, 0, 1}, {3, 0, 1}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ghost_opacity(c.d, c.g), c.opacity) << c.d << " " << c.g;
  EXPECT_EQ(rider_draw_mode(3, 5, 1), RIDER_DRAW_ALL);
  EXPECT_EQ(rider_draw_mode(5, 5, 1), RIDER_DRAW_HIDDEN);
  EXPECT_EQ(rider_draw_mode(5, 5, 0), RIDER_DRAW_FIRST_PERSON);
  EXPECT_EQ(rider_draw_mode(5, -1, 0), RIDER_DRAW_ALL);
}

// A track of billboards, flaggers and gates over the harness's flat ground,
// riders made as bare records.
struct Flaggers : ::testing::Test {
  PhysicsHarness harness;  // a flat ground at height 0
  std::vector<Rider*> riders;
  std::vector<TextureAnim> anims = std::vector<TextureAnim>(12);
  void SetUp() override {
    race_state_reset();
    track.billboards = ZentVector{};
    zent_vector_init(&track.billboards, sizeof(Billboard));
    for (int i = 0; i < 4; i++) {
      Billboard b = {};
      b.y_offset = 2, b.height = 6, b.width_factor = 0.5f;
      zent_vector_append(&track.billboards, &b);
    }
    track.start_flagger = {0, {11, 12, 13, 14, 15}, {10, 0, 10}, {40, 0, 10}, 3};
    track.finish_flagger = {1, {21, 22, 23, 24}};
    track.flaggers = ZentVector{};
    zent_vector_init(&track.flaggers, sizeof(Flagger));
    Flagger f = {2, 31, 32, {-1, 5, -1, -1}};
    zent_vector_append(&track.flaggers, &f);
    Flagger g = {3, 33, 34, {1, -1, -1, -1}};
    zent_vector_append(&track.flaggers, &g);
    // Six checkpoints; first lap 0..3 (4 gates), normal lap 4, 5, 100003.
    track.timing_gate_count = 6;
    track.lap_layout = LapLayout{};
    track.lap_layout.first_count = 4;
    track.lap_layout.normal_count = 3;
    int entries[] = {0, 1, 2, 3, 4, 5, 100003};
    for (int i = 0; i < 7; i++) track.lap_layout.entries[i] = entries[i];
    race_state.laps_to_complete = 3;
    race_state.halfway_lap = 1;
    // Animations on the flagger textures, to see them moved over.
    if (!texture_anim_table.element_size) zent_vector_init(&texture_anim_table, sizeof(TextureAnim*));
    texture_anim_table.count = 0;
    unsigned ids[] = {11, 12, 13, 14, 15, 21, 22, 23, 24};
    for (int i = 0; i < 9; i++) {
      anims[i] = TextureAnim{};
      anims[i].texture = ids[i];
      anims[i].start_tick = -1;
      TextureAnim* a = &anims[i];
      zent_vector_append(&texture_anim_table, &a);
    }
  }
  void TearDown() override {
    texture_anim_table.count = 0;
    zent_vector_free(&track.billboards);
    zent_vector_free(&track.flaggers);
    track.start_flagger.billboard = track.finish_flagger.billboard = -1;
    track.timing_gate_count = 0;
    track.lap_layout = LapLayout{};
    for (Rider* r : riders) free(r);
    race_state_reset();
    net_client.online = 0;
  }
  Billboard& billboard(int i) { return static_cast<Billboard*>(track.billboards.items)[i]; }
  TextureAnim* anim_of(unsigned id) {
    for (TextureAnim& a : anims)
      if (a.texture == id) return &a;
    return nullptr;
  }
  Rider* rider_in(int slot, int kind, int gates, int incident) {
    Rider* r = static_cast<Rider*>(calloc(1, sizeof(Rider)));
    r->incident = incident;
    r->gates_passed = gates;
    riders.push_back(r);
    race_state.riders[slot] = r;
    race_state.kinds[slot] = kind;
    race_state.class_table[race_state.class_count++] = {slot, gates, 0};
    return r;
  }
};

TEST_F(Flaggers, StartFlaggerWalksFromAToBWhateverTheDrop) {
  struct Case {
    int tick;
    float x;
    unsigned texture;
  } cases[] = {{0, 10, 11}, {12 + 5 * 128, 10, 11}, {6 * 128, 10, 14}, {int(7.5 * 128), 25, 14}, {9 * 128, 40, 15}};
  for (int drop : {700, 2000}) {
    race_state.drop_tick = drop;
    for (const Case& c : cases) {
      race_state.tick = c.tick;
      flaggers_animate(harness.terrain);
      EXPECT_FLOAT_EQ(billboard(0).x, c.x) << c.tick;
      EXPECT_FLOAT_EQ(billboard(0).z, 10);
      EXPECT_FLOAT_EQ(billboard(0).y, 2);  // the ground, plus its height above it
      EXPECT_EQ(billboard(0).texture, c.texture) << c.tick;
    }
  }
  // Each change of texture paused the old animation and started the new one
  // at the tick of the change; no change, no restart.
  EXPECT_EQ(anim_of(15)->start_tick, 9 * 128);
  EXPECT_EQ(anim_of(14)->paused, 1);
  race_state.tick = 10 * 128;
  flaggers_animate(harness.terrain);
  EXPECT_EQ(anim_of(15)->start_tick, 9 * 128);
  EXPECT_EQ(anim_of(15)->paused, 0);
}

TEST_F(Flaggers, FinishFlaggerByTheLeader) {
  // An empty classification: the first lap's texture.
  flaggers_animate(harness.terrain);
  EXPECT_EQ(billboard(1).texture, 21u);
  Rider* leader = rider_in(0, RIDER_ROBOT, 0, 0);
  struct Case {
    int gates;
    unsigned texture;
  } cases[] = {{2, 21}, {3, 22}, {5, 22}, {6, 23}, {9, 24}, {20, 24}};
  for (const Case& c : cases) {
    leader->gates_passed = c.gates;
    race_state.class_table[0].gates_passed = c.gates;
    flaggers_animate(harness.terrain);
    EXPECT_EQ(billboard(1).texture, c.texture) << c.gates;
  }
}

TEST_F(Flaggers, IncidentsWaveTheFlaggersOfTheirGates) {
  // A rider heading for gate 5 (its fifth gate, index 5) with an incident,
  // one heading for gate 1 without.
  rider_in(0, RIDER_ROBOT, 5, 1);
  rider_in(1, RIDER_ROBOT, 1, 0);
  flaggers_animate(harness.terrain);
  EXPECT_EQ(track.timing_gates[5].incident, 1);
  EXPECT_EQ(track.timing_gates[1].incident, 0);
  EXPECT_EQ(billboard(2).texture, 32u);  // waving
  EXPECT_EQ(billboard(3).texture, 33u);  // resting
  // Past the first lap the index folds into the normal lap: 10 -> 4 + 6 mod 3
  // = 4, the entry 4; 9 -> entry 6, 100003 -> gate 3.
  race_state.class_table[0].gates_passed = 10;
  flaggers_animate(harness.terrain);
  EXPECT_EQ(track.timing_gates[4].incident, 1);
  EXPECT_EQ(track.timing_gates[5].incident, 0);
  race_state.class_table[0].gates_passed = 9;
  flaggers_animate(harness.terrain);
  EXPECT_EQ(track.timing_gates[3].incident, 1);
  EXPECT_EQ(billboard(2).texture, 31u);
  // A finished rider has no incident any more.
  riders[0]->finished = 1;
  flaggers_animate(harness.terrain);
  EXPECT_EQ(track.timing_gates[3].incident, 0);
}

// The gate a rider heads for, through the first lap, the wrapped normal
// laps (with the no-segment mark taken off) and the counts that name none.
TEST_F(Flaggers, GateHeadedForWrapsTheNormalLap) {
  struct {
    int gates_passed, gate;
  } cases[] = {{0, 0}, {3, 3}, {4, 4}, {6, 3}, {7, 4}, {12, 3}, {-1, -1}};
  for (auto c : cases) EXPECT_EQ(lap_gate_headed_for(c.gates_passed), c.gate) << c.gates_passed;
  // No normal lap: past the first lap no gate is headed for.
  track.lap_layout.normal_count = 0;
  EXPECT_EQ(lap_gate_headed_for(2), 2);
  EXPECT_EQ(lap_gate_headed_for(4), -1);
  // A first lap longer than the layout holds names none beyond it.
  track.lap_layout.first_count = LAP_ENTRIES_MAX + 5;
  EXPECT_EQ(lap_gate_headed_for(LAP_ENTRIES_MAX), -1);
}

TEST_F(Flaggers, StaleOnlineRidersAndNoTiming) {
  net_client.online = 1;
  rider_in(0, RIDER_LOCAL, 2, 0);
  rider_in(7, RIDER_REPLAYED, 1, 1);
  race_state.tick = 1000;
  net_client.riders[7].newest_tick = 1000 - 128;  // a second old
  flaggers_animate(harness.terrain);
  EXPECT_EQ(track.timing_gates[1].incident, 0);
  net_client.riders[7].newest_tick = 1000 - 127;
  flaggers_animate(harness.terrain);
  EXPECT_EQ(track.timing_gates[1].incident, 1);
  // Without timing gates the flaggers are left alone.
  track.lap_layout.first_count = track.lap_layout.normal_count = 0;
  billboard(0).texture = billboard(1).texture = billboard(3).texture = 99;
  flaggers_animate(harness.terrain);
  EXPECT_EQ(billboard(0).texture, 99u);
  EXPECT_EQ(billboard(1).texture, 99u);
  EXPECT_EQ(billboard(3).texture, 99u);
}

}  // namespace
