#include "robots/driver.h"

#include "physics/rider.h"

// Stand-in: holds the robot where it stands, foot down, both brakes on.
void robot_drive(Rider* rider) {
  rider->dab = 1;
  rider->front_brake = 1;
  rider->rear_brake = 1;
  rider->throttle = 0;
}
