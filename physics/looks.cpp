/*
 * Gives a rider its textures, part models, normal and specular maps and number plate.
 * rider_looks_load tries the requested skins first, then replaces each failing set with the bike
 * model's own, and only then derives the plate colours and maps, which must match the skins
 * finally chosen. The results are handles stored in the Rider; rider_looks_free deletes just the
 * plate texture.
 */
#include "physics/looks.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "assets/model_cache.h"
#include "assets/number_plate.h"
#include "assets/skins.h"
#include "assets/textures.h"
#include "files/index.h"
#include "physics/rider.h"

namespace {

// The plate's texture with its mip levels: 128 x 128 x 4 bytes x 4/3.
constexpr int PLATE_BYTES = 87381;

// Skin names come from line-ups, demo files and the network: only data
// names that stay below the search folders may choose a file.
const char* skin_name(const char* name) {
  // A refused name becomes null, which skin_load turns into handle 0, and that in turn triggers
  // the fallback to the model's own skin. The leading '@' stays in the returned name.
  if (!name || name[0] != '@' || !data_name_valid(name + 1)) return nullptr;
  return name;
}

unsigned skin_load(const char* name) { return name ? texture_load(name) : 0; }

void bike_parts_load(Rider* r, const BikeModel* m, const char* skin) {
  r->frame_model = model_load_variant(m->frame_model, skin, 1);
  r->side_plates_model = model_load_variant(m->side_plates_model, skin, 1);
  r->fork_upper_model = model_load_variant(m->fork_upper_model, skin, 1);
  r->front_plate_model = model_load_variant(m->front_plate_model, skin, 1);
  r->fork_lower_model = model_load_variant(m->fork_lower_model, skin, 1);
  r->swingarm_model = model_load_variant(m->swingarm_model, skin, 1);
}

void wheel_parts_load(Rider* r, const BikeModel* m, const char* skin) {
  r->front_wheel_model = model_load_variant(m->front_wheel_model, skin, 1);
  r->rear_wheel_model = model_load_variant(m->rear_wheel_model, skin, 1);
}

void body_parts_load(Rider* r, const BikeModel* m, const char* skin) {
  r->rider_plate_model = model_load_variant(m->rider_plate_model, skin, 0);
  r->body_model = model_load_variant(m->body_model, skin, 1);
  r->body_first_person_model = model_load_variant(m->body_first_person_model, skin, 0);
}

void head_parts_load(Rider* r, const BikeModel* m, const char* skin) {
  r->head_model = model_load_variant(m->head_model, skin, 1);
}

// "[tag" followed by three numbers, each limited to 0..1, as bytes.
void plate_colour(const char* info, const char* tag, unsigned char out[3]) {
  if (!info) return;
  const char* at = strstr(info, tag);
  if (!at) return;
  float c[3];
  // Fewer than three numbers leave out untouched, so the caller's default colour survives whole.
  // Scaling truncates: 0.5 gives 127. The negated test below also turns a NaN into 0.
  if (sscanf(at + strlen(tag), "%f,%f,%f", &c[0], &c[1], &c[2]) != 3) return;
  for (int k = 0; k < 3; k++) {
    float v = c[k];
    if (!(v >= 0)) v = 0;
    if (v > 1) v = 1;
    out[k] = (unsigned char)(v * 255);
  }
}

}  // namespace

void rider_looks_load(Rider* rider, const BikeModel* model, const char* number, const char* body_texture,
                      const char* head_texture, const char* bike_texture, const char* wheels_texture) {
  unsigned char background[3], foreground[3];
  const char* bike_skin = skin_name(bike_texture);
  const char* wheels_skin = skin_name(wheels_texture);
  const char* body_skin = skin_name(body_texture);
  const char* head_skin = skin_name(head_texture);
  rider->bike_texture = skin_load(bike_skin);
  rider->wheels_texture = skin_load(wheels_skin);
  rider->body_texture = skin_load(body_skin);
  rider->head_texture = skin_load(head_skin);

  bike_parts_load(rider, model, bike_skin);
  wheel_parts_load(rider, model, wheels_skin);
  body_parts_load(rider, model, body_skin);
  head_parts_load(rider, model, head_skin);

  // A skin that does not load, or whose main part does not, gives way to the
  // bike's own skin for that whole set of parts.
  if (!rider->bike_texture || !rider->frame_model) {
    // The local skin name changes along with the handle, because the map lookup at the end uses it
    // and would otherwise search for maps of the rejected skin.
    bike_skin = model->bike_texture;
    rider->bike_texture = texture_load(bike_skin);
    bike_parts_load(rider, model, bike_skin);
  }
  if (!rider->wheels_texture || !rider->front_wheel_model || !rider->rear_wheel_model) {
    wheels_skin = model->wheels_texture;
    rider->wheels_texture = texture_load(wheels_skin);
    wheel_parts_load(rider, model, wheels_skin);
  }
  // Only the texture and the main body model decide here; a missing first-person body or rider
  // plate does not reject the skin.
  if (!rider->body_texture || !rider->body_model) {
    body_skin = model->body_texture;
    rider->body_texture = texture_load(body_skin);
    body_parts_load(rider, model, body_skin);
  }
  if (!rider->head_texture || !rider->head_model) {
    head_skin = model->head_texture;
    rider->head_texture = texture_load(head_skin);
    head_parts_load(rider, model, head_skin);
  }

  // Has to follow the fallbacks, since the colours come from the info text of the bike texture in
  // use.
  number_plate_colours(texture_info_text(rider->bike_texture), background, foreground);

  // At most 7 characters are kept, so "12345678" becomes "1234567" and the terminator lands at
  // index 7 at the furthest. A null number gives an empty string.
  size_t length = number ? strnlen(number, 7) : 0;
  if (length) memcpy(rider->number, number, length);
  rider->number[length] = 0;
  // The new handle overwrites the old one, so a rider that already has a plate must go through
  // rider_looks_free before loading again.
  rider->number_plate_texture = texture_number_plate(rider->number, 128, 128, background, foreground);

  texture_find_normal_spec_maps(&rider->bike_normal_map, &rider->bike_specular_map, bike_skin, model->bike_texture);
  texture_find_normal_spec_maps(&rider->wheels_normal_map, &rider->wheels_specular_map, wheels_skin,
                                model->wheels_texture);
  texture_find_normal_spec_maps(&rider->body_normal_map, &rider->body_specular_map, body_skin, model->body_texture);
  texture_find_normal_spec_maps(&rider->head_normal_map, &rider->head_specular_map, head_skin, model->head_texture);
}

// The defaults are written first because plate_colour leaves its output alone on null info, a
// missing tag or an incomplete triple.
void number_plate_colours(const char* info, unsigned char background[3], unsigned char foreground[3]) {
  background[0] = background[1] = background[2] = 255;
  foreground[0] = foreground[1] = foreground[2] = 0;
  plate_colour(info, "[numberbackground:", background);
  plate_colour(info, "[numberforeground:", foreground);
}

void rider_looks_free(Rider* rider) {
  // The zero handle makes a second call do nothing, so the memory count is reduced once per plate.
  if (!rider->number_plate_texture) return;
  GLuint id = rider->number_plate_texture;
  glDeleteTextures(1, &id);
  texture_memory_used -= PLATE_BYTES;
  rider->number_plate_texture = 0;
}
