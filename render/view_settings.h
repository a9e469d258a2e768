// The player's view and detail settings as the drawing reads them. The
// caller fills one from the menus for every view it draws; the drawing
// keeps none of it.
#pragma once

struct ViewSettings {
  float fov;                  // "Field Of View" on the bike, degrees of a 4:3 view
  float first_person_height;  // "1st Person Height", 0..1
  float first_person_angle;   // "1st Person Angle", degrees
  int hide_rider;             // "Hide 1st Person Rider": the camera's own rider drawn hidden
  float ghost_fade_distance;  // "Ghost Fade Distance", feet; 0 never fades
  int lens_flares;            // "Enable Lens Flares"
  float model_detail;         // "Model Geometric Detail": statues culled by distance at 10 or less
  int billboard_lookahead;    // how far billboards may move out of depth order to batch
};
