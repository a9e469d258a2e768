// Where the start-up, the frame loop and the shut-down reach the subsystems
// that sit beside them. Every neighbour is one slot of loop_hooks: the game
// fills every slot with its real function (app/*_hooks.cpp), and tests fill
// them with recorders. An empty slot does nothing and answers 0 (or none).
//
// The clock, sleep, input events, axes, frame bracketing and the audio
// update go through the second table, loop_platform, so that tests run the
// loop on a fake clock with made-up events and no window.
#pragma once

#include <ode/common.h>

#include "platform/events.h"

struct Rider;
struct ZentWindow;
struct ZentAxis;
struct ZentFrame;
struct ZentAudio;
struct GuiPen;

struct LoopHooks {
  // The race (track folder, race rules, line-up).
  // Builds a race from the lineup codes; 1 when a race stands.
  int (*race_restart)(const int* lineup, int play_demo, int record_demo, int duration_ticks, int laps, int skill);
  void (*race_step)();                 // race issue: one tick of 1/128 s
  void (*lap_restart)();               // race issue: time-trial lap restart
  // Shut-down: every bike freed with its engine sound, the demo read and
  // the demo written closed, the track freed.
  void (*race_free_all)();             // race issue
  int (*track_camera_count)();         // race issue: trackside cameras of the loaded track
  void (*race_lists_create)();         // race issue: statue-gathering and TrackCamera lists
  void (*race_lists_free)();           // race issue: the same lists at shut-down

  // Rendering and cameras.
  void (*projection_setup)(float width, float height, float fov_degrees);  // rendering issue
  void (*bike_camera_view)(dBodyID body, int slot);                        // rendering issue: view 0
  void (*chase_view)(int slot);                      // rendering issue: view 3, world_draw from the chase camera
  void (*chase_controls)(const float* controls);     // rendering issue: free chase camera, view 3
  void (*trackside_controls)(const float* controls); // rendering issue: trackside camera, view 4
  void (*tv_camera_view)();                          // rendering issue: view 4
  void (*trackside_camera_select)(int index);        // rendering issue: digit keys, -1 the free camera
  int (*shaders_build)();                            // rendering issue: 1 when the programs stand
  void (*camera_keys_create)();                      // rendering issue: the CameraKey list
  void (*camera_keys_free)();                        // rendering issue

  // Demos and ghosts.
  // Opens app_state.demo_path and reads its header: the demo's track folder, or none.
  const char* (*demo_read_open)();     // demo issue
  void (*demo_read_close)();           // demo issue: closes the stream being read, no demo riders
  void (*demo_seek)(double seconds);   // demo issue: rewind and skip keys
  int (*rider_ghosted)(int slot);      // demo issue: a ghost is silent
  void (*demos_find)();                // demo issue: the demo list found again, as at start-up

  // Robots: robot_lines_save of the loaded lines file, then every LineSlot emptied.
  void (*robot_lines_release)();       // robots issue

  // Settings and the UI toolkit.
  void (*stability_preset_apply)(int stability);  // settings issue: before config_read
  void (*look_choices_fill)();                    // settings issue: the four look choices
  void (*gui_begin_lines)(float lines);           // UI toolkit: the fixed lines' window coordinates
  void (*gui_move)(GuiPen* pen, float dx, float dy);  // UI toolkit: down to the line
  void (*text_draw_centred_shadowed)(float r, float g, float b, float a, float x0, float x1,
                                     const char* text);  // UI toolkit
  void (*gui_end)();                                     // UI toolkit

  // Menus and HUD.
  void (*menu_draw)();                   // menus issue
  void (*menu_key)(ZentEventCode code);  // menus issue: key presses while a menu is up, 16 for drags
  void (*menu_hover)();                  // menus issue: the hover rule, once per frame
  void (*splash_draw)(const char* message);  // menus issue: view 5
  void (*hud_race_overlay)(int slot);    // menus issue: views 0 and 3
  void (*hud_overlay)(int slot);         // menus issue: every view

  // Engine sound and capture.
  void (*engine_sound_synth)(Rider* rider, int slot, float volume);  // sound issue
  int (*engine_stream_present)(int slot);  // sound issue: the slot's EngineSynth has a stream
  void (*engine_streams_clear)();          // sound issue: start-up, before any race
  void (*sound_tables_free)();             // sound issue: the sound-table cache
  void (*screenshot_take)();               // capture (sound issue): Screenshot key, marks one due
  void (*screenshots_save)();              // capture: in a drawn frame after all its drawing, before its end
  void (*video_frame_write)();             // capture: "--record-video", after hud_overlay
  void (*audio_record_tick)();             // capture: "--record-audio", end of every sub-step

  // Network client.
  void (*net_start)();                 // network issue: after the command line ("--connect", the password)
  void (*net_step)();                  // network issue: every sub-step
  int (*net_server_address_set)();     // network issue: a server address is set
  int (*net_socket_open)();            // network issue: on-line
  int (*net_server_tick_estimate)();   // network issue: the server's tick as the client sees it
  int (*net_has_start_position)();     // network issue: the client rides in the race
  const char* (*net_rider_name)(int slot);  // network issue: received rider name, or none
  void (*net_disconnect)();            // network issue: disconnect datagram, socket closed
  void (*net_reset)();                 // network issue
  void (*udp_cleanup)();               // network issue: the socket layer released

  // Console and points series.
  void (*series_load_all)();           // series issue
  void (*series_record_result)();      // series issue

  // Track editor.
  void (*editor_step)();                              // editor issue: view 2, every sub-step
  int (*editor_key)(ZentEventCode code, int pressed); // editor issue: 1 when consumed
  void (*editor_draw)();                              // editor issue: view 2
};

extern LoopHooks loop_hooks;

// The platform services the loop uses, so that tests can run it without a
// window and on a clock of their own.
struct LoopPlatform {
  int (*time_now)(int* seconds, int* microseconds);
  void (*sleep)(int seconds, int microseconds);
  int (*next_event)(ZentWindow* window, ZentEventCode* code, int* pressed);
  int (*next_event_until)(ZentWindow* window, ZentEventCode* code, int* pressed, int seconds, int microseconds);
  int (*close_pending)(ZentWindow* window);
  int (*axis_read)(ZentAxis* axis);
  int (*axis_read_until)(ZentAxis* axis, int seconds, int microseconds);
  void (*axis_close)(ZentAxis* axis);
  ZentFrame* (*frame_begin)(ZentWindow* window);
  int (*frame_end)(ZentWindow* window);
  int (*audio_update)(ZentAudio* audio);
};

extern LoopPlatform loop_platform;

// Puts the zent_ services back into loop_platform.
void loop_platform_reset();
