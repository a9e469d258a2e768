/*
 * Stands in for the platform under the frame loop: install makes one FakeLoop the current one and
 * fills loop_platform with functions that work on it through the fake_loop pointer. The clock
 * moves only by sleeps and by the test itself, so runs are repeatable and need no real waiting.
 * Frame, audio and axis-close calls share the list of calls with the recorder hooks, so a test can
 * check their order against each other. install has to come before any fake or recorder runs, and
 * the object must outlive their use.
 */
#include "support/fake_loop.h"

#include <algorithm>

#include "app/loop_hooks.h"
#include "platform/window.h"

FakeLoop* fake_loop = nullptr;

namespace {

// One frame serves every begin: the next successful begin overwrites what an earlier pointer
// shows.
ZentFrame fake_frame;

int64_t clock_reading() {
  // With now_us at 7250000 and wrap_us at 5000000 the loop reads 2 s and 250000 us. now_us itself
  // does not wrap, so event stamps made from it go on rising.
  int64_t t = fake_loop->now_us;
  return fake_loop->wrap_us ? t % fake_loop->wrap_us : t;
}

int fake_time_now(int* seconds, int* microseconds) {
  int64_t t = clock_reading();
  *seconds = static_cast<int>(t / 1000000);
  *microseconds = static_cast<int>(t % 1000000);
  return 1;
}

void fake_sleep(int seconds, int microseconds) {
  // Widened before the product, which would overflow an int from 2148 seconds on. The totals below
  // keep the request as asked: a sleep of 0 counts as a sleep and moves the clock by 1, but adds
  // nothing to slept_us.
  int64_t us = int64_t{seconds} * 1000000 + microseconds;
  // Real time passes even in a sleep of nothing.
  fake_loop->now_us += us > 0 ? us : 1;
  fake_loop->slept_us += us;
  fake_loop->sleeps++;
  fake_loop->longest_sleep_us = std::max(fake_loop->longest_sleep_us, us);
}

int fake_next_event(ZentWindow*, ZentEventCode* code, int* pressed) {
  // The stamp plays no part here, so an event queued for the future is handed out at once.
  if (fake_loop->events.empty()) return 0;
  *code = fake_loop->events.front().code;
  *pressed = fake_loop->events.front().pressed;
  fake_loop->events.pop_front();
  return 1;
}

int fake_next_event_until(ZentWindow* window, ZentEventCode* code, int* pressed, int seconds, int microseconds) {
  if (fake_loop->events.empty()) return 0;
  // Only the front event is tested, so one with a late stamp holds back everything behind it:
  // queue events in time order. A stamp equal to the limit still passes.
  if (fake_loop->events.front().stamp_us > int64_t{seconds} * 1000000 + microseconds) return 0;
  return fake_next_event(window, code, pressed);
}

int fake_close_pending(ZentWindow*) {
  // Looks through the whole queue whatever the stamps say, and removes nothing, so the close event
  // is still delivered later.
  for (const FakeEvent& event : fake_loop->events) {
    if (event.code == ZENT_EVENT_CLOSE) return 1;
  }
  return 0;
}

// The latest move stamped no later than the limit, else the value before
// the moves.
int axis_value_at(ZentAxis* axis, int64_t limit_us) {
  auto found = fake_loop->axes.find(axis);
  int value = found == fake_loop->axes.end() ? 0 : found->second;
  auto moves = fake_loop->axis_moves.find(axis);
  if (moves == fake_loop->axis_moves.end()) return value;
  for (const FakeAxisMove& move : moves->second) {
    // The last fitting entry in the list wins, so moves must be listed in time order. With 5 at
    // stamp 100 and 9 at stamp 200, a limit of 150 gives 5 and a limit of 200 gives 9.
    if (move.stamp_us <= limit_us) value = move.value;
  }
  return value;
}

int fake_axis_read(ZentAxis* axis) { return axis_value_at(axis, INT64_MAX); }

int fake_axis_read_until(ZentAxis* axis, int seconds, int microseconds) {
  return axis_value_at(axis, int64_t{seconds} * 1000000 + microseconds);
}

ZentFrame* fake_frame_begin(ZentWindow*) {
  // Noted before the test below, so begins that give no frame are counted too.
  fake_loop->calls.push_back("zent_frame_begin");
  if (!fake_loop->frames_begin) return nullptr;
  fake_frame = {fake_loop->frame_width, fake_loop->frame_height, nullptr, 0};
  return &fake_frame;
}

int fake_frame_end(ZentWindow*) {
  fake_loop->calls.push_back("zent_frame_end");
  return fake_loop->frames_end;
}

int fake_audio_update(ZentAudio*) {
  fake_loop->calls.push_back("zent_audio_update");
  return 1;
}

void fake_axis_close(ZentAxis*) { fake_loop->calls.push_back("zent_axis_close"); }

void note(const char* name) { fake_loop->calls.push_back(name); }

}  // namespace

void FakeLoop::install() {
  fake_loop = this;
  loop_platform = {
      .time_now = fake_time_now,
      .sleep = fake_sleep,
      .next_event = fake_next_event,
      .next_event_until = fake_next_event_until,
      .close_pending = fake_close_pending,
      .axis_read = fake_axis_read,
      .axis_read_until = fake_axis_read_until,
      .axis_close = fake_axis_close,
      .frame_begin = fake_frame_begin,
      .frame_end = fake_frame_end,
      .audio_update = fake_audio_update,
  };
}

void FakeLoop::event(ZentEventCode code, int pressed, double seconds_from_now) {
  // Stamped from the unwrapped clock: 0.25 s at now_us 1000000 gives 1250000. A negative offset
  // makes an event that is already due.
  events.push_back({code, pressed, now_us + static_cast<int64_t>(seconds_from_now * 1000000)});
}

int FakeLoop::count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

size_t FakeLoop::first(const std::string& call) const {
  // A missing call yields calls.size(), which compares as later than every recorded one, so an
  // order test should also check that the later call happened.
  return std::find(calls.begin(), calls.end(), call) - calls.begin();
}

void FakeLoop::record_all_hooks() {
  LoopHooks& h = loop_hooks;
  // The lambdas capture nothing and find the object through fake_loop. Where a value is returned,
  // the comma runs note first and then yields the value.
  h.race_restart = [](const int*, int, int, int, int, int) { return note("race_restart"), 1; };
  h.race_step = [] { note("race_step"); };
  h.lap_restart = [] { note("lap_restart"); };
  h.race_free_all = [] { note("race_free_all"); };
  // This hook, rider_ghosted and engine_stream_present give fixed answers and leave calls
  // untouched, so counting them gives 0.
  h.track_camera_count = [] { return 0; };
  h.race_lists_create = [] { note("race_lists_create"); };
  h.race_lists_free = [] { note("race_lists_free"); };
  h.projection_setup = [](float, float, float) { note("projection_setup"); };
  h.bike_camera_view = [](dBodyID, int) { note("bike_camera_view"); };
  h.chase_view = [](int) { note("chase_view"); };
  h.chase_controls = [](const float*) { note("chase_controls"); };
  h.trackside_controls = [](const float*) { note("trackside_controls"); };
  h.tv_camera_view = [] { note("tv_camera_view"); };
  h.trackside_camera_select = [](int) { note("trackside_camera_select"); };
  h.shaders_build = [] { return note("shaders_build"), 0; };
  h.camera_keys_create = [] { note("camera_keys_create"); };
  h.camera_keys_free = [] { note("camera_keys_free"); };
  h.demo_read_open = []() -> const char* { return note("demo_read_open"), nullptr; };
  h.demo_read_close = [] { note("demo_read_close"); };
  h.demo_seek = [](double) { note("demo_seek"); };
  h.rider_ghosted = [](int) { return 0; };
  h.robot_lines_release = [] { note("robot_lines_release"); };
  h.stability_preset_apply = [](int) { note("stability_preset_apply"); };
  h.look_choices_fill = [] { note("look_choices_fill"); };
  h.gui_begin_lines = [](float) { note("gui_begin_lines"); };
  h.gui_move = [](GuiPen*, float, float) { note("gui_move"); };
  h.text_draw_centred_shadowed = [](float, float, float, float, float, float, const char* text) {
    // The text becomes part of the entry, and count and first compare whole strings, so a test has
    // to look for the name, a space and the exact text. menu_key does the same with the event code
    // as a decimal number.
    fake_loop->calls.push_back(std::string("text_draw_centred_shadowed ") + text);
  };
  h.gui_end = [] { note("gui_end"); };
  h.menu_draw = [] { note("menu_draw"); };
  h.menu_key = [](ZentEventCode code) { fake_loop->calls.push_back("menu_key " + std::to_string(code)); };
  h.menu_hover = [] { note("menu_hover"); };
  h.splash_draw = [](const char*) { note("splash_draw"); };
  h.hud_race_overlay = [](int) { note("hud_race_overlay"); };
  h.hud_overlay = [](int) { note("hud_overlay"); };
  h.engine_sound_synth = [](Rider*, int, float) { note("engine_sound_synth"); };
  h.engine_stream_present = [](int) { return 1; };
  h.engine_streams_clear = [] { note("engine_streams_clear"); };
  h.sound_tables_free = [] { note("sound_tables_free"); };
  h.screenshot_take = [] { note("screenshot_take"); };
  h.screenshots_save = [] { note("screenshots_save"); };
  h.video_frame_write = [] { note("video_frame_write"); };
  h.audio_record_tick = [] { note("audio_record_tick"); };
  h.net_start = [] { note("net_start"); };
  h.net_step = [] { note("net_step"); };
  h.net_disconnect = [] { note("net_disconnect"); };
  h.net_reset = [] { note("net_reset"); };
  h.udp_cleanup = [] { note("udp_cleanup"); };
  h.series_load_all = [] { note("series_load_all"); };
  h.series_record_result = [] { note("series_record_result"); };
  h.editor_step = [] { note("editor_step"); };
  h.editor_key = [](ZentEventCode, int) { return note("editor_key"), 0; };
  h.editor_draw = [] { note("editor_draw"); };
}
