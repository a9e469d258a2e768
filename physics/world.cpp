/*
 * Opens and closes one global ODE world and gives the contact code its helpers: spring softness,
 * joint creation and tile lookup. New joints go into the group kept in the shared physics_world
 * record, so they need an open world.
 */
#include "physics/world.h"

#include "platform/log.h"
#include "physics/rider.h"
#include "terrain/terrain.h"

// The roost frequency and the erosion are start-up settings: opening the
// world leaves them as the start-up set them.
PhysicsWorld physics_world = {nullptr, nullptr, nullptr, 1000, 0.0f};

int physics_world_open() {
  if (!dInitODE2(0)) {
    zent_log("ODE failed to start\n");
    return 0;
  }
  physics_world.world = dWorldCreate();
  dWorldSetGravity(physics_world.world, 0, -32, 0);
  physics_world.contacts = dJointGroupCreate(0);
  physics_world.terrain = &terrain_ground;
  return 1;
}

void physics_contacts_destroy() {
  if (physics_world.contacts) dJointGroupDestroy(physics_world.contacts);
  physics_world.contacts = nullptr;
}

void physics_world_close() {
  if (!physics_world.world) return;  // never opened, or already closed
  // The group goes first because its joints belong to the world destroyed next.
  physics_contacts_destroy();
  dWorldDestroy(physics_world.world);
  physics_world.world = nullptr;
  dCloseODE();
}

void contact_soft_set(dContact* contact, float k, float c) {
  // With PHYSICS_STEP * k = 30 and c = 10, cfm is 1 / 40 = 0.025 and erp is 30 / 40 = 0.75. ODE
  // reads the two only when surface.mode has the soft CFM and soft ERP flags.
  float cfm = 1.0f / (PHYSICS_STEP * k + c);
  contact->surface.soft_cfm = cfm;
  contact->surface.soft_erp = PHYSICS_STEP * k * cfm;
}

dJointID contact_joint_make(const dContact* contact, dBodyID body1, dBodyID body2) {
  dJointID joint = dJointCreateContact(physics_world.world, physics_world.contacts, contact);
  dJointAttach(joint, body1, body2);
  return joint;
}

const TileProperties* ground_tile_at(const Terrain* terrain, float x, float z) {
  int tiles = 1 << terrain->n;
  // A tile spans 2 * spacing: at spacing 4 the scale is 0.125, so x = 20 gives 2.5, tile 2.
  float scale = 0.5f / terrain->spacing;
  float fx = x * scale, fz = z * scale;
  // The limits are tested in float, before the cast, since converting a float beyond the int range
  // is undefined.
  int tx = fx >= (float)(tiles - 1) ? tiles - 1 : fx > 0 ? (int)fx : 0;
  int tz = fz >= (float)(tiles - 1) ? tiles - 1 : fz > 0 ? (int)fz : 0;
  return &terrain->tile_properties[terrain->tile_map[tz * tiles + tx]];
}
