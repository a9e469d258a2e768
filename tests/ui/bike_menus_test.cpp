// The bike setup screens and the setup carried into a rider of the physics
// harness.
#include "ui/bike_menus.h"

#include <ode/ode.h>

#include <cmath>

#include "files/util.h"
#include "net/client.h"
#include "physics/catalogue.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "support/physics_harness.h"
#include "ui/chooser.h"
#include "ui/menu_fixture.h"

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr ZentEventCode STAR = '*';

// Pairs the menu fixture with a physics harness, so that a key press on a menu row can be checked
// on a real Rider. Slot 0 holds the local rider, which the setup screens act on; slot 1 is kept
// for the rider that fresh() makes for comparison.
struct BikeMenuTest : MenuTest {
  PhysicsHarness harness{6, 2};
  Rider* local = nullptr;
  void SetUp() override {
    MenuTest::SetUp();
    local = harness.add_rider(0, "450sxf(2013)", 40, 40, 0, RIDER_LOCAL);
    // The setup is refused for a moving bike, so the rider has to stand still before a row can
    // reach it.
    rider_set_velocity(local, 0, 0, 0);
    app_state.watched_slot = 0;
    // With the clock at 100 this puts the last refusal 120 s back, too long ago for a test's first
    // refusal to print the message.
    setup_refused_at = -20;
    main_loop.app_time = 100;
    net_client.no_arcade = 0;
    net_client.info_changed = 0;
    console_clear();
  }
  // The clock, the refusal time and the net_client flags are globals that outlive the test, so
  // they are put back here, and the harness riders go before the menu fixture is taken down.
  void TearDown() override {
    harness.remove_rider(0);
    harness.remove_rider(1);
    main_loop.app_time = 0;
    setup_refused_at = -20;
    net_client.no_arcade = 0;
    net_client.info_changed = 0;
    console_clear();
    MenuTest::TearDown();
  }
  // The option bits a rider gets from one setter call on a fresh rider.
  Rider* fresh() { return harness.add_rider(1, "450sxf(2013)", 80, 80, 0, RIDER_ROBOT); }
  // Reads the mass ODE holds for the torso body, so comparing two riders shows what a setter did
  // to the simulated body and not just to a stored setting.
  static float torso_share(Rider* r) {
    dMass torso, frame;
    dBodyGetMass(rider_torso_body(r), &torso);
    dBodyGetMass(rider_frame_body(r), &frame);
    return float(torso.mass);
  }
};

// Steps each row through all its options by key and compares the local rider's option bits with
// those a direct setter call gives. The second half covers the cases where the choice changes but
// the rider must not follow it.
TEST_F(BikeMenuTest, TheAssistRowsReachTheLocalRiderThroughTheirSetters) {
  const struct {
    int row;
    MenuChoice* choice;
    void (*set)(Rider*, int);
    // Indexed by option, so a choice listed here can have at most three options.
    int values[3];  // the setter's value for each option index
  } rows[] = {
      {15, &arcade_choice, rider_set_arcade_physics, {0, 1, 0}},
      {16, &front_brake_choice, rider_set_front_antilock, {0, 1, 0}},
      {17, &rear_brake_choice, rider_set_rear_antilock, {0, 1, 0}},
      {18, &stop_wheelies_choice, rider_set_stop_wheelies, {0, 3, 2}},
      {19, &auto_shift_choice, rider_set_auto_shift, {0, 1, 0}},
      {20, &auto_dab_choice, rider_set_auto_dab, {0, 1, 0}},
      {22, &auto_align_choice, rider_set_realign, {0, 1, 0}},
  };
  for (const auto& r : rows) {
    for (int index = 0; index < r.choice->option_count; index++) {
      // Starts one option before the wanted one so that a single step right lands on it. With
      // three options, index 0 starts from 2 and also tests the wrap; index 2 starts from 1.
      r.choice->selected = (index + r.choice->option_count - 1) % r.choice->option_count;
      at(MENU_BIKE_SETUP, r.row);
      press(KEY_RIGHT);
      ASSERT_EQ(r.choice->selected, index);
      Rider* want = fresh();
      // The local rider's bits are copied first, so settings left by earlier rows don't count as
      // differences. If the key press had not set this row's bits, the setter call on the next
      // line would make the two riders differ.
      want->options = local->options, want->options2 = local->options2;
      r.set(want, r.values[index]);
      EXPECT_EQ(local->options, want->options) << r.choice->caption << " " << index;
      EXPECT_EQ(local->options2, want->options2) << r.choice->caption << " " << index;
    }
  }
  // The option index is not the setter's value: option 1 is 3 and option 2 is 2.
  const int table[3] = {0, 3, 2};
  for (int i = 0; i < 3; i++) EXPECT_EQ(stop_wheelies_value(i), table[i]);
  // The server forbids arcade physics: the rider gets it off whatever the choice.
  net_client.no_arcade = 1;
  arcade_choice.selected = 0;
  at(MENU_BIKE_SETUP, 15);
  press(KEY_RIGHT);
  EXPECT_EQ(arcade_choice.selected, 1);
  // Nothing is copied from the local rider this time, so the whole of options2 must equal that of
  // a new rider with arcade physics off.
  Rider* off = fresh();
  rider_set_arcade_physics(off, 0);
  EXPECT_EQ(local->options2, off->options2);
  // Setting-only rows leave the rider alone; no local rider, settings only.
  unsigned char before = local->options;
  at(MENU_BIKE_SETUP, 21);
  press(KEY_RIGHT);
  EXPECT_EQ(sticky_dab_choice.selected, 1);
  EXPECT_EQ(local->options, before);
  // The slot's kind decides whether there is a local rider. The record is still in slot 0, but as
  // a robot it is not found, and the next key press leaves its options alone.
  race_state.kinds[0] = RIDER_ROBOT;
  EXPECT_EQ(bike_setup_local_rider(), nullptr);
  at(MENU_BIKE_SETUP, 16);
  press(KEY_RIGHT);
  EXPECT_EQ(local->options, before);
  race_state.kinds[0] = RIDER_LOCAL;
}

// The preset overwrites the advanced sliders, so running it when nothing changed would lose values
// the player set by hand. The leveling value 33 is the marker: it survives the step that stays at
// 0 and becomes 20 once the preset runs.
TEST_F(BikeMenuTest, TheStabilityRowRunsThePresetOnlyWhenItsWholeValueChanges) {
  stability_slider.value = 0;
  leveling_slider.value = 33;
  at(MENU_BIKE_SETUP, 10);
  press(KEY_LEFT);  // stays at 0: no preset
  EXPECT_EQ(leveling_slider.value, 33);
  press(KEY_RIGHT);  // 1: the preset of 1
  EXPECT_EQ(stability_slider.value, 1);
  // Preset rows are 20 apart, so stability 1 is 1/20 = 0.05 of the way from the first row to the
  // second: roll damping goes from 40 towards 50 and gives 40.5, the roll limit angle from 90
  // towards 45 and gives 87.75 degrees.
  EXPECT_NEAR(roll_damping_slider.value, 40 + 10 * 0.05, 1e-9);
  EXPECT_EQ(leveling_slider.value, 20);
  // Each step reaches the rider.
  EXPECT_NEAR(local->roll_damping, 40.5f, 1e-5);
  EXPECT_NEAR(local->roll_limit_angle, float((90 - 45 * 0.05) * PI / 180), 1e-5);
  press(STAR);
  EXPECT_EQ(menu_state.id, MENU_STABILITY);
  EXPECT_EQ(menu_state.focus_row, 0);
  // An advanced row sets its one value, angles in radians.
  roll_limit_angle_slider.value = 89;
  at(MENU_STABILITY, 3);
  press(KEY_RIGHT);
  // One step here is 1 degree: 89 becomes 90, which is PI / 2 for the rider.
  EXPECT_NEAR(local->roll_limit_angle, PI / 2, 1e-6);
  restricted_lock_slider.value = 10;
  at(MENU_STABILITY, 15);
  press(KEY_LEFT);
  // The restricted lock moves in steps of 0.125 degrees, so 10 becomes 9.875 before it is turned
  // into radians.
  EXPECT_NEAR(local->restricted_lock_angle, 9.875f * PI / 180, 1e-6);
  at(MENU_STABILITY, 7);
  max_steering_force_slider.value = 400;
  press(KEY_RIGHT);
  // The step is 5, and the force reaches the rider without conversion.
  EXPECT_EQ(local->max_steering_force, 405);
}

TEST_F(BikeMenuTest, TheBikeRowAndTheChooserRebuildTheGraphicsOnlyForAnotherBike) {
  bike_texture_choice.selected = 5;  // stands for a chosen variant
  // Choosing the bike already selected must do nothing: a rebuild would put the graphics back to
  // 0, and the server would be told of a change that never happened.
  bike_choice_changed(bike_choice.selected);
  EXPECT_EQ(bike_texture_choice.selected, 5);
  EXPECT_EQ(net_client.info_changed, 0);
  // The modulo wraps from the last bike to the first, so this is another bike wherever the
  // selection stands, as long as there are at least two.
  int next = (bike_choice.selected + 1) % bike_choice.option_count;
  bike_choice_changed(next);
  EXPECT_EQ(bike_choice.selected, next);
  EXPECT_EQ(bike_texture_choice.selected, 0);
  EXPECT_EQ(net_client.info_changed, 1);
  // The row: a step changes the bike (and tells the server); Enter opens the chooser.
  net_client.info_changed = 0;
  bike_texture_choice.selected = 5;
  at(MENU_BIKE_SETUP, 3);
  press(KEY_LEFT);
  EXPECT_NE(bike_choice.selected, next);
  EXPECT_EQ(bike_texture_choice.selected, 0);
  EXPECT_EQ(net_client.info_changed, 1);
  press(KEY_ENTER);
  EXPECT_EQ(menu_state.id, MENU_CHOOSER);
  EXPECT_STREQ(paged_chooser.title, "Choose Bike");
  // The chooser calls the same function the test called directly above, so a bike picked there
  // follows the same rules.
  EXPECT_EQ(paged_chooser.pick, bike_choice_changed);
  // The looks and the name tell the server too.
  net_client.info_changed = 0;
  at(MENU_BIKE_SETUP, 4);
  press('Q');
  EXPECT_EQ(net_client.info_changed, 1);
  net_client.info_changed = 0;
  at(MENU_BIKE_SETUP, 7);
  press(KEY_ENTER);
  EXPECT_EQ(menu_state.id, MENU_CHOOSER);
  EXPECT_STREQ(paged_chooser.title, "Choose Helmet");
  // The flag is already up when the chooser opens, before a helmet has been picked.
  EXPECT_EQ(net_client.info_changed, 1);
}

TEST_F(BikeMenuTest, SuspensionReadOutsForTheSelectedBike) {
  ASSERT_TRUE(widget_choice_select(&bike_choice, "450sxf(2013)"));
  const BikeModel* m = bike_model_find("450sxf(2013)");
  ASSERT_NE(m, nullptr);
  // The slider is a percentage of the spring range, so 30 is passed to the model as 0.3. The
  // sprocket slider is an offset in teeth, so -1 is one tooth fewer than the model's own.
  fork_spring_rate_slider.value = 30;
  front_sprocket_slider.value = -1;
  char text[64], want[64];
  ASSERT_EQ(suspension_readout(5, text, sizeof text), 1);
  snprintf(want, sizeof want, "%.3f kg/mm", double(bike_model_fork_spring_rate(m, 0.3f)));
  EXPECT_STREQ(text, want);
  ASSERT_EQ(suspension_readout(14, text, sizeof text), 1);
  snprintf(want, sizeof want, "%.2f teeth", double(bike_model_front_sprocket(m) - 1));
  EXPECT_STREQ(text, want);
  // The answer tells whether the row has a read-out at all: 1 for these rows, 0 for those in the
  // next loop.
  for (int row : {6, 7, 12, 13, 15}) EXPECT_EQ(suspension_readout(row, text, sizeof text), 1) << row;
  for (int row : {1, 4, 8, 16, 20}) EXPECT_EQ(suspension_readout(row, text, sizeof text), 0) << row;
  // A slider step applies the whole setup.
  at(MENU_SUSPENSION, 5);
  press(KEY_RIGHT);
  // The key moves the slider from 30 to 31, so the rate lies 0.31 of the way from the model's
  // minimum to its maximum.
  EXPECT_FLOAT_EQ(local->fork_spring_rate,
                  m->fork_spring_rate_min + (m->fork_spring_rate_max - m->fork_spring_rate_min) * 0.31f);
}

// Sets sliders to values whose results are easy to work out, applies them all in one call, then
// checks single fields and finally the combined state against a rider built by direct setter
// calls.
TEST_F(BikeMenuTest, ApplyingConvertsEverySettingForTheRider) {
  max_dab_speed_slider.value = 15;
  roll_limit_angle_slider.value = 90;
  restricted_lock_slider.value = 30;
  fork_compression_slider.value = 100;
  fork_slow_compression_slider.value = 75;
  fork_rebound_slider.value = 0;
  shock_compression_slider.value = 25;
  shock_slow_rebound_slider.value = 0;
  shock_spring_rate_slider.value = 100;
  rider_yspring_slider.value = 20;
  rider_zdamping_slider.value = 90;
  rider_mass_distribution_slider.value = 0.5;
  front_sprocket_slider.value = 2;
  auto_clutch_rpms_slider.value = 3000;
  stop_wheelies_choice.selected = 1;
  bike_setup_apply(local);

  // The slider is in miles per hour and the rider's value in feet per second: 15 * 5280 / 3600 =
  // 22.
  EXPECT_NEAR(local->max_dab_speed, 22, 1e-5) << "15 mph";
  EXPECT_NEAR(local->roll_limit_angle, PI / 2, 1e-6);
  EXPECT_NEAR(local->restricted_lock_angle, PI / 6, 1e-6);
  const BikeModel& m = local->model;
  // Fast damping is a factor on the model's base, and the checked points fit 4 to the power
  // (slider - 50) / 50: 100 gives 4, 25 gives 0.5 and 0 gives 0.25.
  EXPECT_FLOAT_EQ(local->fork_hs_compression, 4 * m.fork_hs_compression_base);
  // Slow damping is signed, and the checked points fit (slider - 50) / 50 times the base: 75 gives
  // half the base and 0 gives minus the base.
  EXPECT_FLOAT_EQ(local->fork_ls_compression, 0.5f * m.fork_ls_compression_base);
  EXPECT_FLOAT_EQ(local->fork_hs_rebound, 0.25f * m.fork_hs_rebound_base);
  EXPECT_FLOAT_EQ(local->shock_hs_compression, 0.5f * m.shock_hs_compression_base);
  EXPECT_FLOAT_EQ(local->shock_ls_rebound, -m.shock_ls_rebound_base);
  EXPECT_FLOAT_EQ(local->shock_spring_rate, m.shock_spring_rate_max);
  EXPECT_FLOAT_EQ(local->rider_vertical_spring, 0.2f);
  EXPECT_FLOAT_EQ(local->rider_forward_damping, 0.9f);
  EXPECT_FLOAT_EQ(local->auto_clutch_rpm, 3000);
  // The whole state as the setters give it in their order.
  Rider* want = fresh();
  rider_set_leveling(want, float(leveling_slider.value));
  rider_set_roll_damping(want, float(roll_damping_slider.value));
  rider_set_roll_limit_angle(want, PI / 2);
  rider_set_roll_limit_factor(want, float(roll_limit_factor_slider.value));
  rider_set_steering_damping(want, float(steering_damping_slider.value));
  rider_set_steering_strength(want, float(steering_strength_slider.value));
  rider_set_max_steering_force(want, float(max_steering_force_slider.value));
  // Of these switches only stop wheelies is set above, where option 1 means 3. The others must
  // match what SetUp leaves in the choices, so a changed default has to be changed here too.
  rider_set_arcade_physics(want, 1);
  rider_set_front_antilock(want, 1);
  rider_set_rear_antilock(want, 0);
  rider_set_stop_wheelies(want, 3);
  rider_set_auto_shift(want, 1);
  rider_set_auto_dab(want, 1);
  rider_set_realign(want, 1);
  rider_set_sprockets(want, 2, 0);
  rider_set_mass_distribution(want, 0.5f);
  EXPECT_EQ(local->options, want->options);
  EXPECT_EQ(local->options2, want->options2);
  EXPECT_FLOAT_EQ(local->final_drive, want->final_drive);
  EXPECT_FLOAT_EQ(local->leveling, want->leveling);
  EXPECT_FLOAT_EQ(torso_share(local), torso_share(want));
  EXPECT_GT(torso_share(local), torso_share(harness.add_rider(2, "450sxf(2013)", 20, 20))) << "more on the torso";
  // TearDown removes only slots 0 and 1, so this rider has to go here.
  harness.remove_rider(2);
}

TEST_F(BikeMenuTest, AMovingBikeRefusesTheSetupAndTheMessageComesForARefusalSoonAfterAnother) {
  const struct {
    double first, second;
    int messages_after_first, messages_after_second;
  } cases[] = {
      {100, 103, 0, 1},  // 3 s apart: once, at the second
      {100, 115, 0, 0},  // 15 s apart: never
      {100, 109.5, 0, 1},
  };
  for (const auto& c : cases) {
    setup_refused_at = -20;
    console_clear();
    main_loop.app_time = c.first;
    rider_set_velocity(local, 0, 0, 0.2f);
    // 30 mph would reach the rider as 44, so an unchanged value shows that the setup was refused.
    max_dab_speed_slider.value = 30;
    float before = local->max_dab_speed;
    bike_setup_apply(local);
    EXPECT_EQ(local->max_dab_speed, before) << "refused: nothing applied";
    EXPECT_EQ(console_ring.next, c.messages_after_first) << "the first refusal is silent";
    main_loop.app_time = c.second;
    bike_setup_apply(local);
    // console_clear put next back to 0, so it counts the lines printed in this case.
    EXPECT_EQ(console_ring.next, c.messages_after_second) << c.second - c.first << " s apart";
    if (c.messages_after_second) {
      EXPECT_STREQ(console_ring.lines[0], "Settings not applied.  Mechanic can't keep up error.");
    }
    // A silent refusal is recorded as well, so the next gap is measured from the latest refusal
    // and not from the latest message.
    EXPECT_EQ(setup_refused_at, c.second);
  }
  // Just under the limit it is applied.
  rider_set_velocity(local, 0.1f, 0, 0.05f);
  bike_setup_apply(local);
  // The slider still holds the refused 30 mph, and now it arrives as 44.
  EXPECT_NEAR(local->max_dab_speed, 44, 1e-4);
}

}  // namespace
