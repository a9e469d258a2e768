// The game's entry point: start-up, the frame loop and the orderly shut-down.
//
// Start-up, in order: the console lines emptied; the game data checked (which
// also places the log in the home folder); the command line; the window;
// the audio, unless "--nosound" (none that opens: the game runs silent); the
// first frame, tried every 1/16 s until the window can draw; after it the
// physics world (ODE, gravity and the contact group).
//
// Each frame, in order: the input events (a close request ends the loop);
// the frame begun, cleared and presented; the audio updated; the frame clock
// advanced, at least one physics step of 1/128 s per frame; the console lines
// faded.
//
// Shut-down, in order: the physics world destroyed and ODE closed, the audio
// closed, the window closed, the log closed, a 1 s pause.
#include <GL/gl.h>

#include "app/main_loop.h"
#include "app/options.h"
#include "files/paths.h"
#include "files/util.h"
#include "game_data_digest.h"
#include "physics/world.h"
#include "platform/audio.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/window.h"
#include "terrain/pixel_spans.h"
#include "ui/settings.h"

namespace {

const int FIRST_FRAME_ATTEMPTS = 162;
const unsigned STEP_MS = 8;  // one physics step, 1/128 s, rounded up to the clock

// Clears the frame to the sky colour and presents it; 0 when presenting fails.
int frame_draw_blank(ZentWindow* window, ZentFrame* frame) {
  glViewport(0, 0, frame->width, frame->height);
  glClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return zent_frame_end(window);
}

ZentFrame* first_frame_begin(ZentWindow* window) {
  for (int attempt = 1;; attempt++) {
    ZentFrame* frame = zent_frame_begin(window);
    if (frame || attempt == FIRST_FRAME_ATTEMPTS) return frame;
    zent_sleep(0, 62500);
  }
}

// 1 while no close request has come.
int events_handle(ZentWindow* window) {
  ZentEventCode code;
  int pressed;
  while (zent_next_event(window, &code, &pressed)) {
    if (code == ZENT_EVENT_CLOSE) return 0;
  }
  return 1;
}

// The HUD lets one console line go every 5 s once a message has aged.
void console_fade() {
  if (main_loop.app_time > console_ring.hide_time && console_ring.shown > 0) {
    console_ring.shown--;
    console_ring.hide_time = main_loop.app_time + 5.0;
  }
}

void frame_loop(ZentWindow* window) {
  unsigned last = zent_time_ms();
  for (;;) {
    if (!events_handle(window)) return;
    ZentFrame* frame = zent_frame_begin(window);
    if (frame && !frame_draw_blank(window, frame)) return;
    if (main_loop.audio) zent_audio_update(main_loop.audio);
    unsigned now = zent_time_ms();
    while (now - last < STEP_MS) {
      zent_sleep(0, static_cast<int>(STEP_MS - (now - last)) * 1000);
      now = zent_time_ms();
    }
    unsigned elapsed = now - last;
    if (elapsed > 125) elapsed = 125;
    main_loop.app_time += elapsed * 0.001;
    last = now;
    console_fade();
  }
}

void shut_down() {
  physics_world_close();
  if (main_loop.audio) zent_audio_close(main_loop.audio);
  main_loop.audio = nullptr;
  if (main_loop.window) zent_gl_window_close(main_loop.window);
  main_loop.window = nullptr;
  zent_log_close();
  zent_sleep(1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  console_clear();
  game_data_digest = GAME_DATA_DIGEST;
  if (!game_data_check()) {
    zent_message_box("Problem starting Velmora", "Can't find game data\n");
    zent_log_close();
    return 0;
  }

  cpu_detect_mmx();
  int ended = command_line_read(argc, argv);
  if (ended >= 0) {
    zent_log_close();
    return ended;
  }

  int colour_bits = run_options.colour_depth & ZENT_WINDOW_COLOUR_BITS;
  main_loop.window = zent_gl_window_open("Velmora", xres, yres, colour_bits, 0, run_options.depth_bits, 0, 0);
  if (!main_loop.window) {
    zent_log_close();
    return 1;
  }
  if (!run_options.no_sound) main_loop.audio = zent_audio_open(main_loop.window);

  ZentFrame* frame = first_frame_begin(main_loop.window);
  int code = 0;
  if (frame && frame_draw_blank(main_loop.window, frame)) {
    if (physics_world_open())
      frame_loop(main_loop.window);
    else
      code = 1;
  }
  shut_down();
  return code;
}
