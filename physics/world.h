// The one ODE world every Rider lives in, and the contact joint group that
// holds everything the physics makes for a single world step (contacts,
// tethers, angular motors). The race step empties the group after each
// world step.
#pragma once

#include <ode/ode.h>

struct PhysicsWorld {
  dWorldID world;
  dJointGroupID contacts;
};

extern PhysicsWorld physics_world;

// Starts ODE and makes the world (gravity 32 ft/s² down) and the contact
// group. Returns 0 when ODE cannot start.
int physics_world_open();
// Destroys group and world and closes ODE; every Rider must be gone.
void physics_world_close();
