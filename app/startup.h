// Start-up and shut-down of the game, in their fixed orders.
//
// Start-up: the loop's controls; the console lines emptied; the game data
// checked (which places the log); the stock shapes checked; the crash
// delays zeroed; the video modes listed; the processor checked; the
// stability and graphics presets and the look choices before the settings
// file; the default lighting; the settings file; the detail parameters
// derived; the command line, which the network client then takes; the
// tracks, the demos and the series found; the start track selected; the window, the audio; the first frame, tried
// every 1/16 s, 162 times at most, with the OpenGL start inside it; the
// bindings resolved; the shared lists; the physics world; a demo named on
// the command line opened for its track; the line-up; the first race; the
// view, the menu and the frame timer.
//
// Shut-down (from the loop, or when the first frame never comes): the
// network said goodbye to and reset; the series result; the racing lines
// saved and emptied; the contact group; the riders ("Deallocating bikes");
// the demos; the track; the world and ODE; the shared lists; the axes; the
// audio and its recording file; the window; the sound tables; the settings
// file; the log; the socket layer; a 1 s pause.
#pragma once

struct ZentWindow;

// The digest of the stock shape files shipped with the game data, 40
// lower-case hexadecimal digits; main sets it from the build.
extern const char* stock_shapes_digest;

// RIPEMD-160 over the seven stock shape files in their order; sets and
// answers app_state.stock_shapes_ok.
int stock_shapes_check();

// Start-up steps up to the audio: -1 to go on, or the exit code.
int app_start(int argc, char** argv);
// The first frame and the rest of the start-up: 1 when the frame loop is to
// run, 0 when the game goes straight to the shut-down.
int app_first_frame();
// The OpenGL start inside the first frame: the probe and its strings, the
// shader and framebuffer flags, the GL defaults, the fonts, the HUD and
// title textures.
void opengl_start();
// Every slot empty and a replayed kind, no classification; the line-up
// empty but for one robot in slot 0 when no demo is to play.
void lineup_start();
// With a requested track: the first race, its line-up, laps 1000, no demo
// recording and the robot skill of the settings.
void first_race_start();
// The end of the start-up: the line-up, the first race, the view, the menu
// (none with a server address, else the main menu) and the frame timer.
void loop_start();
// The window size of the settings (xres, yres) made one the screens can
// show: a direction beyond the span of the displays takes the span's, a
// negative one the default; 0 stays (the desktop's size). One log line names
// the settings when they change. 1 when they did.
int window_size_fit(int span_width, int span_height);
// Every binding's key code or axis, the cursor axes and the fixed menu keys.
void bindings_resolve(ZentWindow* window);

// The orderly shut-down; releases only what exists. Answers the exit code.
int app_shut_down();

// The whole run: start-up, the frame loop, the shut-down.
int app_run(int argc, char** argv);
