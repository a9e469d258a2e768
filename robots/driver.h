// The robot driver: one tick of a robot's riding. Stand-in until the robots
// land: the robot stands still.
#pragma once

struct Rider;

void robot_drive(Rider* rider);
