/*
 * Builds one bike with its rider out of ODE bodies, masses and joints, and takes it apart again.
 * rider_create works in a fixed order: shapes and looks, a private copy of the catalogue model,
 * bodies set in place, masses, then joints, whose anchors and zero positions ODE reads from where
 * the bodies stand at that moment. The control defaults come later, as they are computed from the
 * copied model. The feedback buffers that ODE writes to lie inside the Rider block, so
 * rider_destroy frees that block after the joints.
 */
#include "physics/build.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "files/util.h"
#include "physics/looks.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "physics/shape.h"
#include "physics/world.h"
#include "platform/vector.h"

namespace {

constexpr dReal PI = 3.14159265358979323846;

// The fork and the swingarm are built fully extended, exactly at their top
// stops and at rest. ODE's solver fails on that exact tie (a stop row with
// no error and no motion) as soon as another constraint pushes on the frame,
// and then leaves the whole island unsolved; a top stop a hair beyond the
// built position keeps the row out of the first step.
constexpr dReal SUSPENSION_TOP = 1e-6;

// ODE refuses a mass whose centre is off the body's origin; sums of
// symmetric parts land a few 1e-8 off in floating point.
void body_mass_set(dBodyID body, dMass* mass) {
  mass->c[0] = mass->c[1] = mass->c[2] = 0;
  dBodySetMass(body, mass);
}

// Models the fork as two upright cylinders of half the mass each, half the fork's width to either
// side, then leans both to the steering angle. The sum is symmetric about the origin, which
// body_mass_set relies on.
void fork_mass(const BikeModel& m, dMass* out) {
  dMass tube;
  dMassSetZero(out);
  for (int side = -1; side <= 1; side += 2) {
    dMassSetCylinderTotal(&tube, m.fork_mass / 2, 2, m.fork_width / 8, m.fork_length * 2 / 3);
    dMassTranslate(&tube, side * m.fork_width / 2, 0, 0);
    dMassAdd(out, &tube);
  }
  // The lean is that of the line between steering head and base. The catalogue gives dy = 1.77 -
  // 2.9 = -1.13 and dz = 1.59 - 2.16 = -0.57, so atan yields about 0.47 rad, or 27 degrees. dy
  // must not be 0.
  dReal dy = m.steering_base[1] - m.steering_head[1];
  dReal dz = m.steering_base[2] - m.steering_head[2];
  dMatrix3 r;
  dRFromAxisAndAngle(r, 1, 0, 0, atan(dz / dy));
  dMassRotate(out, r);
}

void swingarm_mass(const BikeModel& m, dMass* out) {
  dReal d[3];
  // From pivot to rear axle the catalogue's geometry gives (0, -0.56, 1.92), an arm 2.0 ft long.
  for (int k = 0; k < 3; k++) d[k] = m.rear_axle[k] - m.swingarm_pivot[k];
  dReal length = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  dReal w = m.frame_size[0];
  dMass arm;
  dMassSetZero(out);
  for (int side = -1; side <= 1; side += 2) {
    dMassSetBoxTotal(&arm, m.swingarm_mass, w / 4, w / 4, length);
    dMassTranslate(&arm, side * w / 2, 0, 0);
    dMassAdd(out, &arm);
  }
  // The boxes were made along z; this turn about x lays them on the line from pivot to axle. With
  // the numbers above the angle is about +0.28 rad, which lowers the axle end.
  dMatrix3 r;
  dRFromAxisAndAngle(r, 1, 0, 0, -atan(d[1] / d[2]));
  dMassRotate(out, r);
}

void array_make(ZentVector* vector, int element_size) {
  vector->items = alloc_or_die((size_t)16 * (size_t)element_size);
  vector->capacity = 16;
  vector->count = 0;
  vector->element_size = element_size;
}

// Leaves a null pointer and zero sizes behind, so a second call only frees null. element_size is
// kept.
void array_free(ZentVector* vector) {
  free(vector->items);
  vector->items = nullptr;
  vector->capacity = 0;
  vector->count = 0;
}

// Bodies are attached first because ODE stores anchor and axis relative to them. The axis may have
// any length but zero, as ODE normalises it. A joint made without a group has to be destroyed on
// its own, as rider_destroy does.
dJointID hinge_make(dBodyID a, dBodyID b, const float* anchor, dReal ax, dReal ay, dReal az) {
  dJointID j = dJointCreateHinge(physics_world.world, nullptr);
  dJointAttach(j, a, b);
  dJointSetHingeAnchor(j, anchor[0], anchor[1], anchor[2]);
  dJointSetHingeAxis(j, ax, ay, az);
  return j;
}

// The anchors are the model's coordinates used as world positions, so the bodies must still stand
// as built when this runs. ODE takes that pose as the zero of the angles and the slide, and the
// stops are measured from there.
void joints_make(Rider* rider) {
  const BikeModel& m = rider->model;
  dBodyID* b = rider->body;
  dReal steer[3];
  // Points up the fork from base to head. It serves as both the steering axis and the slide axis,
  // so the fork slides along the line it turns about.
  for (int k = 0; k < 3; k++) steer[k] = m.steering_head[k] - m.steering_base[k];

  rider->joint[JOINT_FRONT_AXLE] = hinge_make(b[BODY_FORK_LOWER], b[BODY_FRONT_WHEEL], m.front_axle, 1, 0, 0);
  rider->joint[JOINT_REAR_AXLE] = hinge_make(b[BODY_SWINGARM], b[BODY_REAR_WHEEL], m.rear_axle, 1, 0, 0);

  dJointID j = hinge_make(b[BODY_FORK_UPPER], b[BODY_FRAME], m.steering_head, steer[0], steer[1], steer[2]);
  dJointSetHingeParam(j, dParamLoStop, -PI / 4);
  dJointSetHingeParam(j, dParamHiStop, PI / 4);
  rider->joint[JOINT_STEERING] = j;

  j = dJointCreateSlider(physics_world.world, nullptr);
  dJointAttach(j, b[BODY_FORK_UPPER], b[BODY_FORK_LOWER]);
  dJointSetSliderAxis(j, steer[0], steer[1], steer[2]);
  dJointSetSliderParam(j, dParamBounce, 0);
  // Position 0 is the fully extended fork; compression counts negative, down to minus the travel.
  dJointSetSliderParam(j, dParamLoStop, -m.fork_travel);
  dJointSetSliderParam(j, dParamHiStop, SUSPENSION_TOP);
  rider->joint[JOINT_FORK] = j;

  j = dJointCreateHinge(physics_world.world, nullptr);
  dJointAttach(j, b[BODY_SWINGARM], b[BODY_FRAME]);
  dJointSetHingeAnchor(j, m.swingarm_pivot[0], m.swingarm_pivot[1], m.swingarm_pivot[2]);
  dJointSetHingeParam(j, dParamBounce, 0);
  dJointSetHingeAxis(j, 1, 0, 0);
  // Signs work as for the fork: the wheel's upward swing is negative, down to about -0.53 rad, or
  // 30 degrees.
  dJointSetHingeParam(j, dParamLoStop, -m.swingarm_max_angle);
  dJointSetHingeParam(j, dParamHiStop, SUSPENSION_TOP);
  rider->joint[JOINT_SWINGARM] = j;

  // The rider joint's anchor lies 50 ft ahead at seat height, so that its
  // turn about the second axis moves the torso almost straight up and down.
  j = dJointCreateHinge2(physics_world.world, nullptr);
  dJointAttach(j, b[BODY_TORSO], b[BODY_FRAME]);
  dJointSetHinge2Anchor(j, 0, m.seat_point[1], -50);
  const dReal axis1[3] = {0, 1, 1};
  const dReal axis2[3] = {1, 0, 0};
  dJointSetHinge2Axes(j, axis1, axis2);
  // Equal stops lock the first axis and leave the turn about x. For a point 54 ft from the anchor,
  // a turn of 0.01 rad means about 0.54 ft up or down but under 0.003 ft fore or aft.
  dJointSetHinge2Param(j, dParamLoStop, 0);
  dJointSetHinge2Param(j, dParamHiStop, 0);
  rider->joint[JOINT_RIDER] = j;

  // ODE fills these buffers during a world step, so they must live as long as the joints do.
  for (int i = 0; i < RIDER_JOINTS; i++) dJointSetFeedback(rider->joint[i], &rider->joint_feedback[i]);
}

void wheel_contact_init(WheelContact* wheel, dBodyID body, float major_radius, float minor_radius) {
  wheel->body = body;
  wheel->axle[0] = 1;
  wheel->axle[1] = 0;
  wheel->axle[2] = 0;
  wheel->major_radius = major_radius;
  wheel->minor_radius = minor_radius;
}

}  // namespace

// The rim spheres sit 22.5 degrees apart and balance each other, so the centre stays on the axle
// but for rounding. Mass far from the axle gives most of the spin inertia: for the front wheel,
// 0.40625 * 0.833 squared is 0.28 of a total near 0.32.
void wheel_mass_set(dBodyID body, float tire_radius, float tire_section, float rim_mass, float hub_radius,
                    float hub_mass) {
  dMass total, part;
  dMassSetSphereTotal(&total, hub_mass, hub_radius);
  for (int k = 0; k < 16; k++) {
    dReal a = k * PI / 8;
    dMassSetSphereTotal(&part, rim_mass / 16, tire_section);
    dMassTranslate(&part, 0, tire_radius * cos(a), tire_radius * sin(a));
    dMassAdd(&total, &part);
  }
  body_mass_set(body, &total);
}

// The sum is the same for any d, so total_mass stays right when the split changes. With d = 1/3 a
// 450 has 4.735 + 3.646 = 8.381 on the frame and 1.823 on the torso. d must be above 0, because
// ODE refuses a body without mass.
void rider_masses_set(Rider* rider, float d) {
  const BikeModel& m = rider->model;
  dMass mass;
  dMassSetBoxTotal(&mass, m.frame_mass + (1 - d) * m.rider_mass, m.frame_size[0], m.frame_size[1], m.frame_size[2]);
  body_mass_set(rider->body[BODY_FRAME], &mass);
  dMassSetSphereTotal(&mass, d * m.rider_mass, 1);
  body_mass_set(rider->body[BODY_TORSO], &mass);
}

void rider_controls_defaults(Rider* rider) {
  const BikeModel& m = rider->model;
  // Sprockets count as whole teeth and as at least 3, which also rules out a division by zero. 48
  // over 13 gives a final drive of about 3.69.
  float rear = std::floor(m.rear_sprocket), front = std::floor(m.front_sprocket);
  rider->final_drive = (rear < 3 ? 3 : rear) / (front < 3 ? 3 : front);
  rider_set_fork(rider, 1, 0, 1, 0, 0.5f, 0.5f, 0);
  rider->shock_hs_compression = m.shock_hs_compression_base;
  rider->shock_ls_compression = 0;
  rider->shock_hs_rebound = m.shock_hs_rebound_base;
  rider->shock_ls_rebound = 0;
  // Spring rate and preload start in the middle of the bike's range; a 450 gets (2486.3 + 5174.2)
  // / 2, about 3830.
  rider->shock_spring_rate = m.shock_spring_rate_min + 0.5f * (m.shock_spring_rate_max - m.shock_spring_rate_min);
  rider->shock_preload = m.shock_preload_min + 0.5f * (m.shock_preload_max - m.shock_preload_min);
  rider->rider_vertical_spring = 0.5f;
  rider->rider_vertical_damping = 0.5f;
  rider->rider_forward_spring = 0.5f;
  rider->rider_forward_damping = 0.5f;
  rider->roll_damping = 60;
  rider->leveling = 20;
  rider->roll_limit_factor = 10;
  rider->roll_limit_angle = (float)(PI / 4);
  rider->steering_damping = 45;
  rider->steering_strength = 75;
  rider->max_steering_force = 400;
  rider->direct_steering = 1;
  rider->slow_damping_speed = 0;
  rider->slow_damping_factor = 1;
  rider->landing_damping_falloff = 0.25f;
  rider->landing_damping_factor = 2;
  rider->auto_clutch_rpm = 5000;
  rider->front_brake_torque = 250;
  rider->rear_brake_torque = 250;
  rider->max_dab_speed = 30;
  rider->full_lock_speed = 10;
  rider->restricted_lock_speed = 50;
  rider->restricted_lock_angle = 0.0872665f;
  // options is overwritten whole, while options2 loses only its arcade bit and keeps the rest.
  rider->options = OPTION_DIRECT_STEERING_AIRBORNE | OPTION_STOP_WHEELIES_FRONT | OPTION_FRONT_ANTILOCK | OPTION_REALIGN;
  rider->options2 &= (unsigned char)~OPTION2_ARCADE;
}

Rider* rider_create(const char* bike_name, int slot, const char* number, const char* body_texture,
                    const char* head_texture, const char* bike_texture, const char* wheels_texture) {
  const BikeModel* model = bike_model_resolve(bike_name);
  Rider* rider = (Rider*)alloc_or_die(sizeof(Rider));
  // Fields that nothing below sets start out as zero or null.
  memset(rider, 0, sizeof *rider);

  rider->frame_shape = shape_get(model->frame_shape);
  rider->fork_upper_shape = shape_get(model->fork_upper_shape);
  rider->fork_lower_shape = shape_get(model->fork_lower_shape);
  rider->swingarm_shape = shape_get(model->swingarm_shape);
  rider->rider_shape = shape_get(model->rider_shape);
  rider->front_wheel_shape = shape_get(model->front_wheel_shape);
  rider->rear_wheel_shape = shape_get(model->rear_wheel_shape);

  rider_looks_load(rider, model, number, body_texture, head_texture, bike_texture, wheels_texture);

  // A copy by value: changing this rider's numbers leaves the shared catalogue entry alone.
  rider->model = *model;
  rider->crank_inertia = model->crank_inertia;

  for (int i = 0; i < RIDER_BODIES; i++) rider->body[i] = dBodyCreate(physics_world.world);
  // Wheels spin fast, and ODE's finite rotation mode keeps their orientation accurate where the
  // default small-angle update drifts.
  dBodySetFiniteRotationMode(rider->body[BODY_FRONT_WHEEL], 1);
  dBodySetFiniteRotationMode(rider->body[BODY_REAR_WHEEL], 1);
  rider_place_bodies(rider);

  rider_masses_set(rider, 1.0f / 3);
  const BikeModel& m = rider->model;
  wheel_mass_set(rider->body[BODY_FRONT_WHEEL], m.front_tire_radius, m.front_tire_section, m.front_rim_mass,
                 m.front_hub_radius, m.front_hub_mass);
  wheel_mass_set(rider->body[BODY_REAR_WHEEL], m.rear_tire_radius, m.rear_tire_section, m.rear_rim_mass,
                 m.rear_hub_radius, m.rear_hub_mass);
  dMass mass;
  fork_mass(m, &mass);
  body_mass_set(rider->body[BODY_FORK_UPPER], &mass);
  fork_mass(m, &mass);
  body_mass_set(rider->body[BODY_FORK_LOWER], &mass);
  swingarm_mass(m, &mass);
  body_mass_set(rider->body[BODY_SWINGARM], &mass);

  wheel_contact_init(&rider->wheel[0], rider->body[BODY_FRONT_WHEEL], m.front_tire_radius, m.front_tire_section);
  wheel_contact_init(&rider->wheel[1], rider->body[BODY_REAR_WHEEL], m.rear_tire_radius, m.rear_tire_section);

  joints_make(rider);

  array_make(&rider->gate_times, sizeof(int));
  array_make(&rider->robot.sample_buffers[0], sizeof(LineSample));
  array_make(&rider->robot.sample_buffers[1], sizeof(LineSample));
  array_make(&rider->robot.path, sizeof(LineSample));

  rider_controls_defaults(rider);

  // Summed from the bodies themselves, not from the model's fields, so it is the mass ODE really
  // moves.
  float total = 0;
  for (int i = 0; i < RIDER_BODIES; i++) {
    dBodyGetMass(rider->body[i], &mass);
    total += (float)mass.mass;
  }
  rider->total_mass = total;

  rider_reset_pose(rider);
  rider->slot = slot;
  return rider;
}

void rider_destroy(Rider* rider) {
  if (!rider) return;
  // Destroying a body only detaches its joints, so they still have to be destroyed one by one.
  for (int i = 0; i < RIDER_BODIES; i++) dBodyDestroy(rider->body[i]);
  for (int i = 0; i < RIDER_JOINTS; i++) dJointDestroy(rider->joint[i]);
  array_free(&rider->gate_times);
  array_free(&rider->robot.sample_buffers[0]);
  array_free(&rider->robot.sample_buffers[1]);
  array_free(&rider->robot.path);
  rider_looks_free(rider);
  free(rider->frame_shape);
  free(rider->fork_upper_shape);
  free(rider->fork_lower_shape);
  free(rider->swingarm_shape);
  free(rider->rider_shape);
  free(rider->front_wheel_shape);
  free(rider->rear_wheel_shape);
  free(rider);
}
