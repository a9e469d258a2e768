#include "race/rider_rescue.h"

#include <cmath>

#include "core/race_state.h"
#include "files/util.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "race/laps.h"
#include "race/race_restart.h"
#include "race/track.h"
#include "terrain/terrain.h"

namespace {

// Lets go of every joint on the rider's bodies but its own six: what is
// left is this tick's, made for the pose the rider had.
void joints_release(Rider* rider) {
  for (dBodyID body : rider->body) {
    for (int i = dBodyGetNumJoints(body) - 1; i >= 0; i--) {
      dJointID joint = dBodyGetJoint(body, i);
      bool own = false;
      for (dJointID j : rider->joint) own = own || j == joint;
      if (!own) dJointAttach(joint, nullptr, nullptr);
    }
  }
}

}  // namespace

void rider_rescue(Rider* rider) {
  float x, z, angle = 0;
  if (track.timing_gate_count > 0 && track.lap_layout.first_count > 0) {
    int k = rider->gates_passed > 0 ? rider->gates_passed - 1 : 0;
    const TimingGate* gate = lap_gate(k);
    x = gate->x;
    z = gate->z;
    angle = std::atan2(-gate->dx, -gate->dz);
  } else {
    x = z = track_terrain()->world_size / 2;
  }
  // Placing starts the rider afresh; its timing stays as it was, and a
  // robot stays the robot it was, riding on along its line.
  int gates = rider->gates_passed, times = rider->gate_times.count, finished = rider->finished;
  RobotState robot = rider->robot;
  rider_lift_place(rider, x, z, angle);
  rider->gates_passed = gates;
  rider->gate_times.count = times;
  rider->finished = finished;
  if (robot.personality != 0) rider->robot = robot;
  joints_release(rider);
  console_printf("Rider %s put back on the track: its bike held an impossible pose, speed or force", rider->number);
}

int race_riders_rescue() {
  int count = 0;
  for (Rider* rider : race_state.riders) {
    if (!rider || !dBodyIsEnabled(rider->body[BODY_FRAME])) continue;
    if (rider_bodies_sound(rider, physics_world.terrain)) continue;
    rider_rescue(rider);
    count++;
  }
  return count;
}
