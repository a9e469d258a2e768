// Fuzzes the state frame codec and replay on one rider: the input is three
// 39-byte frames, a format version, a blend fraction, a span and an activity.
// Unpacking, blending, applying and the live correction keep every body
// finite with unit quaternions.
#include <cstdint>
#include <cstring>

#include "fuzz/replay_ground.h"
#include "physics/build.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "race/history.h"
#include "race/state_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 * STATE_FRAME_SIZE + 4) return 0;
  replay_ground_open();
  static Rider* rider = rider_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
  const uint8_t* a = data;
  const uint8_t* b = data + STATE_FRAME_SIZE;
  const uint8_t* target = data + 2 * STATE_FRAME_SIZE;
  const uint8_t* extra = data + 3 * STATE_FRAME_SIZE;
  int version = 4 + extra[0] % 3;
  float t = (float)(int8_t)extra[1] / 16.0f;
  int span = (int8_t)extra[2];
  float activity = extra[3] / 255.0f;

  rider_reset_pose(rider);
  rider_freeze(rider);
  state_frame_unpack(rider, a, version);
  rider_check_finite(rider);
  uint8_t blended[STATE_FRAME_SIZE];
  state_frame_interpolate(blended, a, b, t);
  state_frame_apply(rider, blended, a, b, span, version);
  rider_check_finite(rider);
  state_frame_apply(rider, target, a, b, span, version);
  rider_check_finite(rider);

  rider_enable(rider);
  rider->activity = activity;
  state_frame_steer(rider, target, a, b, span, version);
  rider_check_finite(rider);
  uint8_t packed[STATE_FRAME_SIZE];
  state_frame_pack(rider, packed);
  state_frame_unpack(rider, packed, 6);
  rider_check_finite(rider);
  return 0;
}
