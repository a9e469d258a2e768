// The views that end in one world frame each: on the bike, and the
// spectator view (key frames, a trackside camera or the free camera). Each
// also sets the listener's velocity for the engine sounds' Doppler shift.
#pragma once

#include <ode/ode.h>

#include "render/view_settings.h"

// The on-bike view from a rider's torso body for the rider in slot, with
// the view's field of view and first-person eye.
void bike_camera_view(dBodyID body, int slot, const ViewSettings& view);
// The spectator view of the trackside view mode. 1 when a trackside camera
// is selected and the key frames did not take the view: the running-order
// ticker goes over that frame.
int tv_camera_view(const ViewSettings& view);
