// The one ODE world every Rider lives in, and the contact joint group that
// holds everything the physics makes for a single world step (contacts,
// tethers, angular motors). The race step empties the group after each
// world step.
#pragma once

#include <ode/ode.h>

struct Terrain;
struct TileProperties;

struct PhysicsWorld {
  dWorldID world;
  dJointGroupID contacts;
  Terrain* terrain;     // the ground every rider stands on
  int roost_frequency;  // 0..1000 roost particles thrown per 100 asked; 0 throws none
  float erosion;        // 0..100; 0 cuts no ruts
};

extern PhysicsWorld physics_world;

// Starts ODE and makes the world (gravity 32 ft/s² down) and the contact
// group. Returns 0 when ODE cannot start. The roost frequency and the
// erosion keep the values the start-up gave them.
int physics_world_open();
// Destroys the contact group alone (the shut-down does so before the riders
// go); nothing when there is none.
void physics_contacts_destroy();
// Destroys the group if it is still there, then the world, and closes ODE;
// every Rider must be gone. Does nothing when the world is not open.
void physics_world_close();

// A spring k (lbf/ft) and damper c (lbf·s/ft) as a contact's soft ERP and
// CFM for one step, in single precision.
void contact_soft_set(dContact* contact, float k, float c);
// A contact joint in the contact group between body1 (pushed along the
// normal) and body2; null stands for the static world.
dJointID contact_joint_make(const dContact* contact, dBodyID body1, dBodyID body2);

// The tile under a ground point: x and z each scaled by 0.5 / spacing,
// limited to the tile map and truncated.
const TileProperties* ground_tile_at(const Terrain* terrain, float x, float z);
