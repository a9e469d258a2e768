#include "physics/world.h"

#include "platform/log.h"

PhysicsWorld physics_world;

int physics_world_open() {
  if (!dInitODE2(0)) {
    zent_log("ODE failed to start\n");
    return 0;
  }
  physics_world.world = dWorldCreate();
  dWorldSetGravity(physics_world.world, 0, -32, 0);
  physics_world.contacts = dJointGroupCreate(0);
  return 1;
}

void physics_world_close() {
  if (physics_world.contacts) dJointGroupDestroy(physics_world.contacts);
  if (physics_world.world) dWorldDestroy(physics_world.world);
  physics_world.contacts = nullptr;
  physics_world.world = nullptr;
  dCloseODE();
}
