/*
 * Writes the loaded track as POV-Ray declarations, ordered so that the models' meshes come before
 * the union of statues that refers to them; billboards and ground follow. The writers read the
 * global track and share one stream. Meshes and statues meet through pov_identifier: both pass it
 * the model's name, so a change there reaches declarations and references alike. pov_export opens
 * the save file, has the scene written to its stream and takes its result from closing it.
 */
#include "editor/pov_scene.h"

#include <cstdlib>
#include <cstring>

#include "assets/model_cache.h"
#include "assets/pov_export.h"
#include "assets/textures.h"
#include "files/save_file.h"
#include "files/stream.h"
#include "race/track.h"
#include "terrain/terrain.h"

namespace {

bool ascii_alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const Statue* statue_at(int i) { return &((const Statue*)track.statues.items)[i]; }

// Block 1: one mesh per distinct model name, declared by the first statue
// that has it; a bit per statue marks those already covered.
void meshes_write(Stream* s) {
  int count = track.statues.count;
  // One bit per statue, rounded up to whole bytes and zeroed: 9 statues take 2 bytes.
  uint8_t* covered = (uint8_t*)calloc((size_t)(count + 7) / 8, 1);
  if (!covered) return;
  for (int i = 0; i < count; i++) {
    const Model* model = statue_at(i)->model;
    if (!model || (covered[i / 8] >> (i % 8) & 1)) continue;
    const char* name = model_name(model);
    // Looking ahead is enough, as the outer loop doesn't return to statue i. Names are compared
    // and not pointers because the identifier is made from the name: two models of one name would
    // be declared twice.
    for (int j = i + 1; j < count; j++) {
      const Model* other = statue_at(j)->model;
      if (other && strcmp(model_name(other), name) == 0) covered[j / 8] |= (uint8_t)(1 << (j % 8));
    }
    stream_puts(s, "#declare ");
    pov_identifier(s, name);
    stream_puts(s, " = ");
    model_write_pov(model, s);
  }
  free(covered);
}

void statue_union_write(Stream* s) {
  stream_puts(s, "#declare statues = union {\n");
  for (int i = 0; i < track.statues.count; i++) {
    const Statue* st = statue_at(i);
    if (!st->model) continue;
    stream_puts(s, "\tobject {\n\t\t");
    pov_identifier(s, model_name(st->model));
    stream_puts(s, "\n");
    if (const char* texture = st->texture ? texture_name(st->texture) : nullptr) {
      stream_printf(s, "\t\ttexture { uv_mapping pigment { image_map { %s \"", pov_image_kind(texture));
      pov_string(s, texture[0] == '@' ? texture + 1 : texture);
      stream_puts(s, "\"} } scale <1,-1,1> }\n");
    }
    const float(*o)[3] = st->orientation;
    // The orientation goes out column by column: POV-Ray multiplies a row vector by its matrix, so
    // one meant for column vectors has to be transposed. The last three numbers are a translation,
    // left 0 because the statue is moved below, after the turn about its own origin.
    stream_printf(s, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", o[0][0], o[1][0], o[2][0], o[0][1], o[1][1],
                  o[2][1], o[0][2], o[1][2], o[2][2]);
    stream_printf(s, "\t\ttranslate <%f,%f,%f>\n", st->x, st->y, st->z);
    stream_puts(s, "\t}\n");
  }
  stream_puts(s, "}\n");
}

void billboard_union_write(Stream* s) {
  stream_puts(s, "#declare billboards = union {\n");
  const Billboard* all = (const Billboard*)track.billboards.items;
  for (int i = 0; i < track.billboards.count; i++) {
    const char* texture = all[i].texture ? texture_name(all[i].texture) : nullptr;
    if (!texture) continue;
    stream_puts(s, "object {\n\t");
    pov_identifier(s, texture);
    stream_printf(s, "()\n\ttranslate <%f,%f,%f>\n", all[i].x, all[i].y, all[i].z);
    stream_puts(s, "}\n");
  }
  stream_puts(s, "}\n");
}

void ground_write(Stream* s, const Terrain* t) {
  stream_puts(s, "#declare ground = height_field {\n\tpng \"terrain.png\"\n");
  // A height field fills the unit cube. Negating z and moving it by 1 mirrors it within 0..1,
  // before the scaling to world size. With heights from 100 to 160, y becomes 0..60 here and
  // 100..160 after the last translate.
  stream_printf(s, "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <%f,%f,%f>\n", t->world_size,
                t->max_height - t->min_height, t->world_size);
  stream_printf(s, "\ttranslate <0,%f,0>\n}\n", t->min_height);
}

}  // namespace

void pov_identifier(Stream* s, const char* name) {
  if (!name) return;
  if (name[0] == '@') name++;
  if (const char* slash = strrchr(name, '/')) name = slash;
  // The dot is looked for after the cut at the slash, so one in a folder name doesn't end the
  // identifier: "a.b/c" gives "_c".
  const char* dot = strrchr(name, '.');
  const char* end = dot ? dot : name + strlen(name);
  if (name < end && name[0] >= '0' && name[0] <= '9') stream_putc(s, '_');
  for (const char* p = name; p < end; p++) stream_putc(s, ascii_alnum((unsigned char)*p) ? *p : '_');
}

void pov_string(Stream* s, const char* text) {
  // Read as unsigned, so that bytes from 0x80 up don't count as below 0x20 and pass through
  // unchanged.
  for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
    if (*p == '"' || *p == '\\') {
      stream_putc(s, '\\');
      stream_putc(s, *p);
    } else if (*p < 0x20 || *p == 0x7F) {
      stream_putc(s, '_');
    } else {
      stream_putc(s, *p);
    }
  }
}

const char* pov_image_kind(const char* name) {
  size_t n = strlen(name);
  return n > 4 && strcmp(name + n - 4, ".ppm") == 0 ? "ppm" : "png";
}

void pov_scene_write(Stream* s) {
  if (track.statues.count > 0) {
    meshes_write(s);
    statue_union_write(s);
  }
  billboard_union_write(s);
  ground_write(s, track_terrain());
}

int pov_export() {
  char* name = track_file_name("track.pov");
  SaveFile f;
  int ok = save_file_begin(&f, name, "track.pov");
  free(name);
  if (!ok) return 0;
  pov_scene_write(f.stream);
  return save_file_end(&f);
}
