// The built-in bike catalogue: 45 models, newest first, each holding all the
// physics needs to build and drive a bike with its rider, and the names of
// the part models, collision shapes and default textures that dress it.
//
// Coordinates are those of the bike as built, standing upright: x to the
// rider's right, y up, z toward the rear (the front axle has the smaller z).
// Feet, slugs, radians, lbf/ft, lbf·ft; engine speeds in rpm. Two-point
// fields hold the left side first.
#pragma once

enum { BIKE_TORQUE_POINTS = 50, BIKE_GEARS = 6, BIKE_REST_POSE_POINTS = 9 };

struct BikeModel {
  const char* name;
  const char* engine_class;  // "450f", "250f", "250", "125" or "50"
  float front_axle[3];
  float front_tire_radius;
  float front_tire_section;
  float front_rim_mass;
  float front_hub_radius;
  float front_hub_mass;
  float rear_axle[3];
  float rear_tire_radius;
  float rear_tire_section;
  float rear_rim_mass;
  float rear_hub_radius;
  float rear_hub_mass;
  float frame_origin[3];
  float frame_mass;
  float frame_size[3];
  float steering_head[3];
  float swingarm_position[3];
  float swingarm_pivot[3];
  float steering_base[3];
  float fork_width;
  float fork_length;
  float fork_mass;  // of each fork body, upper and lower
  float fork_spring_rate_min, fork_spring_rate_max;
  float fork_preload_min, fork_preload_max;
  float fork_oil_level_min, fork_oil_level_max;  // air gap at full compression
  float fork_hs_compression_base, fork_ls_compression_base;
  float fork_hs_rebound_base, fork_ls_rebound_base;
  float fork_travel;
  float swingarm_mass;  // of each of the two boxes
  float shock_spring_rate_min, shock_spring_rate_max;
  float shock_preload_min, shock_preload_max;
  float shock_hs_compression_base, shock_ls_compression_base;
  float shock_hs_rebound_base, shock_ls_rebound_base;
  float linkage_mid, linkage_end;
  float swingarm_max_angle;
  float linkage_knot;
  float linkage_slope[3];
  float primary_ratio;
  float front_sprocket, rear_sprocket;
  float gear_ratio[BIKE_GEARS];  // 0 or less: the gear does not exist
  float crank_inertia;
  float clutch_stiffness, clutch_damping;
  float closed_throttle_torque[BIKE_TORQUE_POINTS];  // every 500 rpm
  float full_throttle_torque[BIKE_TORQUE_POINTS];
  float downshift_rpm, upshift_rpm;
  float rider_offset_axis[3];
  float seat_point[3];
  float rider_offset_min, rider_offset_max;
  float rider_mass;
  const char* frame_model;
  const char* frame_shape;
  const char* bike_texture;
  const char* fork_upper_model;
  const char* fork_upper_shape;
  const char* fork_lower_model;
  const char* fork_lower_shape;
  const char* swingarm_model;
  const char* swingarm_shape;
  const char* front_wheel_model;
  const char* front_wheel_shape;
  const char* rear_wheel_model;
  const char* rear_wheel_shape;
  const char* wheels_texture;
  const char* head_model;
  const char* head_texture;
  const char* body_model;
  const char* body_first_person_model;
  const char* rider_shape;
  const char* body_texture;
  const char* side_plates_model;
  const char* front_plate_model;
  const char* rider_plate_model;
  float head_point[3];         // in the torso's frame
  float shoulder_point[2][3];  // in the torso's frame
  float hip_point[2][3];       // in the torso's frame
  float grip_point[2][3];      // in the fork upper's frame
  float peg_point[2][3];       // in the frame body's frame
  float upper_arm_length, forearm_length, thigh_length, shin_length;
  // The rider model's rest pose: the centres of its nine bones in bone
  // order, left before right: the elbows (forearms), the shoulders (upper
  // arms), the knees (shins), the hips (thighs) and the hips' middle (the
  // torso). One table shared by every model.
  const float (*rest_pose)[3];
};

// Null-terminated, in catalogue order; never changed at run time.
extern const BikeModel* const BIKE_MODELS[];
enum { BIKE_MODEL_COUNT = 45 };

// Exact, case-sensitive name match; null when the catalogue has no such bike.
const BikeModel* bike_model_find(const char* name);

// The model a rider is built from: the exact name, else the first model whose
// name contains "125" (when the request does) or "250f", else the first
// model. A fallback is announced on the console.
const BikeModel* bike_model_resolve(const char* name);

// Read-outs of the setup sliders, for a slider position s clamped to 0..1,
// in the units the setup screens show.
float bike_model_fork_spring_rate(const BikeModel* model, float s);   // kg/mm per leg
float bike_model_fork_preload(const BikeModel* model, float s);       // mm
float bike_model_fork_oil_level(const BikeModel* model, float s);     // mm
float bike_model_shock_spring_rate(const BikeModel* model, float s);  // kg/mm
float bike_model_shock_preload(const BikeModel* model, float s);      // mm
float bike_model_front_sprocket(const BikeModel* model);
float bike_model_rear_sprocket(const BikeModel* model);

struct BikeNameAlias {
  const char* old_name;
  const char* name;
};

enum { BIKE_NAME_ALIAS_COUNT = 4 };

// The bike names of older files and demos and the catalogue names they stand for.
extern const BikeNameAlias BIKE_NAME_ALIASES[BIKE_NAME_ALIAS_COUNT];

// The catalogue name of an old bike name; any other name as it is.
const char* bike_name_current(const char* name);
