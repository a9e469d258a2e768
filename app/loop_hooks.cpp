#include "app/loop_hooks.h"

#include <GL/gl.h>

#include "app/net_hooks.h"
#include "app/render_hooks.h"
#include "app/sound_hooks.h"
#include "platform/devices.h"
#include "platform/log.h"
#include "platform/window.h"

void frame_clear_default(float width, float height, float fov_degrees) {
  glViewport(0, 0, static_cast<int>(width), static_cast<int>(height));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

namespace {

LoopHooks loop_hooks_default() {
  LoopHooks hooks{};
  hooks.projection_setup = frame_clear_default;
  render_hooks_fill(&hooks);
  sound_hooks_fill(&hooks);
  net_hooks_fill(&hooks);
  return hooks;
}

}  // namespace

LoopHooks loop_hooks = loop_hooks_default();

LoopPlatform loop_platform = {zent_time_now,  zent_sleep,       zent_next_event, zent_next_event_until,
                              zent_axis_read, zent_frame_begin, zent_frame_end};

void loop_platform_reset() {
  loop_platform = {zent_time_now,  zent_sleep,       zent_next_event, zent_next_event_until,
                   zent_axis_read, zent_frame_begin, zent_frame_end};
}
