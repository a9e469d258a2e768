/*
 * Takes the program from its command line to a running frame loop and on to the exit code. app_run
 * calls app_start, which needs no drawing context and ends by opening the window and the audio,
 * then app_first_frame, which does the work that needs a frame or the window, then the loop and
 * the shut-down. A code of 0 or more from app_start ends the program at once without
 * app_shut_down, whereas a failure in app_first_frame still passes through it. The steps share
 * app_state, main_loop and run_options, so their order matters.
 */
#include "app/startup.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "app/detail.h"
#include "app/discovery.h"
#include "app/frame.h"
#include "app/frame_timing.h"
#include "app/loop_hooks.h"
#include "app/options.h"
#include "app/substep.h"
#include "assets/textures.h"
#include "core/app_state.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/ripemd160.h"
#include "files/stream.h"
#include "files/util.h"
#include "gfx/gl_caps.h"
#include "physics/crash.h"
#include "physics/world.h"
#include "platform/audio.h"
#include "platform/devices.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "platform/window.h"
#include "race/lighting.h"
#include "terrain/pixel_spans.h"
#include "terrain/terrain.h"
#include "ui/bindings.h"
#include "ui/fonts.h"
#include "ui/hud_textures.h"
#include "ui/menu_state.h"
#include "ui/settings.h"

const char* stock_shapes_digest = "";

namespace {

// The digest runs over the bytes of these files joined in this order, so moving a name changes the
// result.
const char* const STOCK_SHAPES[] = {"@generic_frame.shp",  "@generic_fork_upper.shp", "@generic_fork_lower.shp",
                                    "@generic_swingarm.shp", "@front_wheel.shp",     "@rear_wheel.shp",
                                    "@generic_rider.shp"};

// The last attempt returns without sleeping, so 162 attempts wait 161 times 1/16 s, about 10 s,
// before giving up.
constexpr int FIRST_FRAME_ATTEMPTS = 162;
// Divides evenly by 128: audio_open passes 88320 / 128 = 690.
constexpr int AUDIO_RECORD_RATE = 88320;

// Set when the physics world cannot be made: the shut-down then ends with 1.
int world_failed = 0;

// For the early ends of app_start, which app_run doesn't follow with the shut-down that would
// otherwise close the log.
int log_closed_with(int code) {
  zent_log_close();
  return code;
}

// A window the screens cannot show would end every start ("Can't create
// window!"); the settings then keep the size the window got.
void window_open() {
  int span_width, span_height;
  zent_displays_span(&span_width, &span_height);
  // Fitted before xres and yres are read below, so the window is opened with the corrected size.
  window_size_fit(span_width, span_height);
  // Only the colour bits of the option are kept, as the fullscreen flag is joined to the same word
  // below.
  int colour = run_options.colour_depth & ZENT_WINDOW_COLOUR_BITS;
  int mode = video_mode_choice.selected;
  main_loop.window_mode = mode;
  // Choice 1 is a window of the settings' size. Other choices are fullscreen and index
  // video_modes; one outside the list passes 0 by 0.
  if (mode == 1) {
    main_loop.window = zent_gl_window_open("Velmora", xres, yres, colour, 0, run_options.depth_bits, 0, 0);
    return;
  }
  int width = 0, height = 0;
  if (mode >= 0 && mode < video_modes.count) {
    width = video_modes.sizes[mode][0];
    height = video_modes.sizes[mode][1];
  }
  main_loop.window = zent_gl_window_open("Velmora", width, height, colour | ZENT_WINDOW_FULLSCREEN, 0,
                                         run_options.depth_bits, 0, 0);
}

void audio_open() {
  // Recording takes precedence over run_options.no_sound: with both set, the readback audio is
  // still opened.
  if (run_options.record_audio_path) {
    main_loop.audio_record = stream_open(run_options.record_audio_path, "wb");
    main_loop.audio = zent_audio_open_readback(main_loop.window, AUDIO_RECORD_RATE, AUDIO_RECORD_RATE / 128);
  } else if (!run_options.no_sound) {
    main_loop.audio = zent_audio_open(main_loop.window);
  }
}

ZentFrame* first_frame_begin() {
  for (int attempt = 1;; attempt++) {
    ZentFrame* frame = loop_platform.frame_begin(main_loop.window);
    if (frame || attempt == FIRST_FRAME_ATTEMPTS) return frame;
    loop_platform.sleep(0, 62500);
  }
}

}  // namespace

int stock_shapes_check() {
  Ripemd160Context context;
  ripemd160_init(&context);
  for (const char* name : STOCK_SHAPES) {
    Stream* stream = stream_open(name, "rb");
    // A file that can't be opened adds nothing to the digest, and the check goes on with the next
    // one.
    if (!stream) continue;
    unsigned char buffer[1024];
    for (int got; (got = stream_read(stream, buffer, sizeof buffer)) > 0;) ripemd160_update(&context, buffer, got);
    stream_close(stream);
  }
  ripemd160_final(&context);
  char hex[41];
  // Each call writes two digits and a null that the next call overwrites: byte 3 goes to hex[6]
  // and hex[7]. The last null lands in hex[40], hence the 41 characters.
  for (int i = 0; i < 20; i++) snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
  app_state.stock_shapes_ok = strcmp(hex, stock_shapes_digest) == 0;
  return app_state.stock_shapes_ok;
}

int window_size_fit(int span_width, int span_height) {
  // Each direction is fitted by itself, so the proportions may change: 2560x1000 on a span of
  // 1920x1080 becomes 1920x1000.
  int width = xres < 0 ? XRES_DEFAULT : xres > span_width ? span_width : xres;
  int height = yres < 0 ? YRES_DEFAULT : yres > span_height ? span_height : yres;
  if (width == xres && height == yres) return 0;
  zent_log("Window size %dx%d (settings xres, yres) can't be shown on this display: using %dx%d\n", xres, yres, width,
           height);
  xres = width;
  yres = height;
  return 1;
}

void bindings_resolve(ZentWindow* window) {
  main_loop.cursor_x_axis = zent_axis_open(window, "cursor-x");
  main_loop.cursor_y_axis = zent_axis_open(window, "cursor-y");
  for (int i = 0; i < BINDING_COUNT; i++) {
    KeyBinding* binding = &key_bindings[i];
    // Code 0 means no key, and the event tests skip it. A key name takes precedence over an axis
    // description, so a binding with both opens no axis.
    binding->key_code = 0;
    if (binding->key_name)
      zent_key_code(window, &binding->key_code, binding->key_name);
    else if (binding->axis_description)
      binding->axis = zent_axis_open(window, binding->axis_description);
  }
  for (AnalogControl* c = loop_controls; c->binding; c++) c->value = 0;
  for (int i = 0; i < MENU_KEY_COUNT; i++) {
    menu_key_codes[i] = 0;
    zent_key_code(window, &menu_key_codes[i], MENU_KEY_NAMES[i]);
  }
}

// Must run between frame_begin and frame_end. The probe comes first because the flags below are
// read from what it finds.
void opengl_start() {
  gl_caps_probe();
  gl_caps_log();
  app_state.shader_support = gl_shaders_available();
  app_state.framebuffer_support = gl_caps.has_framebuffer_object;
  // The setting can only turn mipmaps off; another choice leaves the value already in
  // ground_detail.
  if (ground_mipmaps_choice.selected == 0) ground_detail.mipmaps = 0;
  // The programs when the setting and the driver allow them and they build;
  // the ground's with "Shaders/Copy" and "Shaders/Direct".
  ground_detail.terrain_shaders =
      gl_shader_switch(use_shader_choice.selected == 1, render_texture_choice.selected >= 3, loop_hooks.shaders_build);
  glClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  // Image rows are packed without padding. A row of 5 RGB pixels is 15 bytes, which OpenGL's
  // default alignment of 4 would take as 16, so this comes before the textures are loaded.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (detail_params.flat_shading) glShadeModel(GL_FLAT);
  fonts_load();
  hud_textures.tach = texture_load("!@tach.png");
  hud_textures.shifter = texture_load("!@shifter.png");
  hud_textures.pitboard = texture_load("!@pitboard.png");
  hud_textures.title = texture_load("!@title.png");
}

void lineup_start() {
  for (int slot = 0; slot < RACE_SLOTS; slot++) {
    race_state.riders[slot] = nullptr;
    race_state.kinds[slot] = RIDER_REPLAYED;
    app_state.lineup[slot] = LINEUP_EMPTY;
  }
  race_state.class_count = 0;
  if (!app_state.demo_path) app_state.lineup[0] = LINEUP_ROBOT;
  if (loop_hooks.demo_read_close) loop_hooks.demo_read_close();
}

void first_race_start() {
  // Without a requested track no race is started, though app_start has already selected one from
  // the settings.
  if (!app_state.requested_track) return;
  if (loop_hooks.race_restart)
    loop_hooks.race_restart(app_state.lineup, app_state.demo_path ? 1 : 0, 0, 0, 1000, skill_choice.selected);
  // Cleared once the restart, which may read it, is done.
  app_state.requested_track = nullptr;
}

int app_start(int argc, char** argv) {
  loop_controls_reset();
  console_clear();
  if (!game_data_check()) {
    zent_message_box("Problem starting Velmora", "Can't find game data\n");
    return log_closed_with(0);
  }
  stock_shapes_check();
  memset(CRASH_DELAY, 0, sizeof CRASH_DELAY);
  video_modes_build(zent_display_modes());
  cpu_detect_mmx();
  if (!mmx_enabled) zent_log("This CPU does not have MMX!\n");
  if (loop_hooks.stability_preset_apply) loop_hooks.stability_preset_apply(100);
  // The presets come before config_read, so what the settings file sets stands over them; the
  // command line is read later still and has the last word.
  graphics_preset_compatibility();
  if (loop_hooks.look_choices_fill) loop_hooks.look_choices_fill();
  track_lighting = LIGHTING_DEFAULTS;
  config_read();
  // Cleared before the command line is read, since an option may name a track.
  app_state.requested_track = nullptr;
  if (loop_hooks.engine_streams_clear) loop_hooks.engine_streams_clear();
  if (loop_hooks.demo_read_close) loop_hooks.demo_read_close();
  detail_params_derive();
  int ended = command_line_read(argc, argv);
  if (ended >= 0) return log_closed_with(ended);
  if (loop_hooks.net_start) loop_hooks.net_start();
  // On-line the server names the track.
  if (net_options.server_address) app_state.requested_track = nullptr;
  if (tracks_discover(file_index_names()) == 0) {
    fprintf(stderr, "No tracks found\n");
    return log_closed_with(1);
  }
  demos_find();
  if (loop_hooks.series_load_all) loop_hooks.series_load_all();
  track_select(app_state.requested_track ? app_state.requested_track : track_folder_setting);
  window_open();
  // The window is the one opening that ends the start here.
  if (!main_loop.window) return log_closed_with(1);
  audio_open();
  return -1;
}

int app_first_frame() {
  if (!first_frame_begin()) return 0;
  opengl_start();
  if (!loop_platform.frame_end(main_loop.window)) return 0;
  bindings_resolve(main_loop.window);
  if (loop_hooks.race_lists_create) loop_hooks.race_lists_create();
  if (loop_hooks.camera_keys_create) loop_hooks.camera_keys_create();
  // app_shut_down answers 0 regardless, so the failure is kept in world_failed for app_run.
  if (!physics_world_open()) {
    world_failed = 1;
    return 0;
  }
  if (app_state.demo_path && loop_hooks.demo_read_open) {
    const char* demo_track = loop_hooks.demo_read_open();
    if (demo_track) {
      app_state.requested_track = demo_track;
      // The demo was opened only to learn its track. demo_path stays set, so first_race_start
      // still asks for a demo.
      if (loop_hooks.demo_read_close) loop_hooks.demo_read_close();
    } else {
      // Refused once (the hook said so): the game goes on without it.
      app_state.demo_path = nullptr;
    }
  }
  loop_start();
  return 1;
}

void loop_start() {
  lineup_start();
  first_race_start();
  // Cleared only now, because both lineup_start and first_race_start read it.
  app_state.demo_path = nullptr;
  app_state.view_width = xres;
  app_state.view_height = yres;
  main_loop.view = VIEW_BIKE;
  menu_state.id = net_options.server_address ? MENU_NONE : MENU_MAIN;
  menu_state.focus_row = 0;
  // Equal clocks mean that no sub-step is owed yet.
  frame_timing.step_clock = frame_timing.step_target = 0;
  frame_timing_start();
}

int app_run(int argc, char** argv) {
  int code = app_start(argc, argv);
  if (code >= 0) return code;
  if (app_first_frame()) frame_loop_run();
  code = app_shut_down();
  return world_failed ? 1 : code;
}
