/*
 * Draws model chains through fixed-function GL in two passes, one for lit meshes and one for the
 * sphere-mapped meshes of material -1. Both pick a level of detail by distance, hand the bones to
 * the shader code and walk the meshes, setting colour or material, posing in software where
 * shaders are not usable, and drawing. mesh_draw then chooses between display list, vertex arrays
 * and immediate mode. The unskinned entry points are the skinned ones with no bones.
 */
#include "assets/model_draw.h"

#include "core/lighting.h"
#include "gfx/gl_caps.h"
#include "gfx/listener.h"
#include "gfx/shader.h"
#include "gfx/stats.h"

ModelDrawSettings model_draw_settings = {1.0f, 0.0f, 0};

namespace {

void mesh_draw(const Model* mesh) {
  render_stats.model_polygons += mesh->triangle_count;
  render_stats.model_vertices += mesh->vertex_count;
  // The list comes first because it is there only for meshes whose arrays may stay fixed; the
  // setting matters just for the others.
  if (mesh->display_list)
    glCallList(mesh->display_list);
  else if (model_draw_settings.vertex_arrays_off)
    mesh_draw_immediate(mesh);
  else
    mesh_draw_arrays(mesh);
}

void material_set(GLenum which, float r, float g, float b, float a) {
  float v[4] = {r, g, b, a};
  glMaterialfv(GL_FRONT, which, v);
}

// Back to the track's light after a mesh lit only by its own colour.
void ambient_restore() {
  const Lighting& l = track_lighting;
  float global[4] = {l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 1};
  float ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1};
  // Undoes the state that a mesh of material -2 changes, except specular, which the next mesh sets
  // for itself.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  material_set(GL_DIFFUSE, 1, 1, 1, 1);
}

}  // namespace

Model* model_level_for(Model* model, const float position[3]) {
  const float* camera = sound_listener.position;
  float d[3] = {position[0] - camera[0], position[1] - camera[1], position[2] - camera[2]};
  float distance_squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // The chooser takes and returns const, but drawing may rewrite the chosen level's arrays, and
  // the model came in non-const.
  return const_cast<Model*>(
      model_lod_choose(model, distance_squared, model_draw_settings.lod_scale, model_draw_settings.lod_bias));
}

// Unit 0 carries the texture coordinates, and with shaders unit 1 the tangents, unit 2 the bone
// weights and unit 3 the bone indices. The pointers are set and enabled for whichever unit is
// active, so the order of calls decides where each array goes. The first calls count on unit 0
// being active, which the end of this function restores.
void mesh_draw_arrays(const Model* m) {
  glVertexPointer(3, GL_FLOAT, 0, m->positions);
  glTexCoordPointer(2, GL_FLOAT, 0, m->texcoords);
  glNormalPointer(GL_FLOAT, 0, m->normals);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  bool units = gl_caps.shaders_usable && gl_procs.glClientActiveTextureARB;
  bool bones = units && m->bone_weights;
  if (units) {
    gl_procs.glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glTexCoordPointer(3, GL_FLOAT, 0, m->tangents);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (bones) {
      gl_procs.glClientActiveTextureARB(GL_TEXTURE2_ARB);
      glTexCoordPointer(4, GL_FLOAT, 0, m->bone_weights);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      gl_procs.glClientActiveTextureARB(GL_TEXTURE3_ARB);
      glTexCoordPointer(4, GL_INT, 0, m->bone_indices);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  glDrawElements(GL_TRIANGLES, m->triangle_count * 3, GL_UNSIGNED_INT, m->triangles);
  if (units) {
    // Switches off in reverse, starting from the unit left active above: 3, 2, 1. Unit 0 must be
    // active again before the shared disabling below, or its array would stay on.
    if (bones) {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);  // unit 3
      gl_procs.glClientActiveTextureARB(GL_TEXTURE2_ARB);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl_procs.glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_procs.glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

void mesh_draw_immediate(const Model* m) {
  // All three entry points are needed together, since a skinned mesh uses each of them.
  bool units = gl_caps.shaders_usable && gl_procs.glMultiTexCoord3fvARB && gl_procs.glMultiTexCoord4fvARB &&
               gl_procs.glMultiTexCoord4ivARB;
  glBegin(GL_TRIANGLES);
  for (int t = 0; t < m->triangle_count * 3; t++) {
    size_t i = size_t(m->triangles[t]);
    if (units) {
      gl_procs.glMultiTexCoord3fvARB(GL_TEXTURE1_ARB, m->tangents + i * 3);
      if (m->bone_weights) {
        gl_procs.glMultiTexCoord4fvARB(GL_TEXTURE2_ARB, m->bone_weights + i * 4);
        gl_procs.glMultiTexCoord4ivARB(GL_TEXTURE3_ARB, m->bone_indices + i * 4);
      }
    }
    // The position goes last: glVertex emits the vertex with the normal and coordinates current at
    // that moment.
    glNormal3fv(m->normals + i * 3);
    glTexCoord2fv(m->texcoords + i * 2);
    glVertex3fv(m->positions + i * 3);
  }
  glEnd();
}

void mesh_skin_software(Model* mesh, const float* centres, const float* translations, const float* rotations,
                        int bone_count) {
  // With shaders the arrays stay in the rest pose, and the bones reach the programs through
  // shader_set_bones, the weights and indices as texture coordinates.
  if (gl_caps.shaders_usable) return;
  mesh_skin_positions(mesh, centres, translations, rotations, bone_count);
}

void model_draw_skinned(Model* model, const float eye[3], const float position[3], const float rotation[9],
                        const float* centres, const float* translations, const float* rotations, int bone_count) {
  (void)eye;
  (void)rotation;
  if (!model) return;
  Model* level = model_level_for(model, position);
  shader_set_bones(bone_count, centres, translations, rotations);
  for (Model* mesh = level; mesh; mesh = mesh->next) {
    if (mesh->material == -1.0f) break;
    float shininess;
    // A mesh lit only by its own colour: the global ambient goes to zero, light 0 takes the colour
    // as its ambient, and diffuse and specular turn black. This changes the light itself, so it
    // has to be undone right after the mesh is drawn.
    if (mesh->material == -2.0f) {
      float none[4] = {0, 0, 0, 1};
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
      glLightfv(GL_LIGHT0, GL_AMBIENT, mesh->colour);
      material_set(GL_DIFFUSE, 0, 0, 0, 1);
      material_set(GL_SPECULAR, 0, 0, 0, 1);
      shininess = 1;
    } else {
      // The material number doubles as the shininess, held between 0.125 and 128: 32 stays 32, 200
      // becomes 128 and 0 becomes 0.125.
      glMaterialfv(GL_FRONT, GL_SPECULAR, mesh->colour);
      // GL takes exponents up to 128.
      shininess = mesh->material > 0.125f ? (mesh->material < 128 ? mesh->material : 128) : 0.125f;
    }
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
    if (bone_count > 0) mesh_skin_software(mesh, centres, translations, rotations, bone_count);
    mesh_draw(mesh);
    // Must follow the draw, and comes before the next mesh, which expects the track's light.
    if (mesh->material == -2.0f) ambient_restore();
  }
}

void model_draw(Model* model, const float eye[3], const float position[3], const float rotation[9]) {
  // A bone count of 0 skips the posing, so the null arrays are not read there.
  model_draw_skinned(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}

void model_draw_reflective_skinned(Model* model, const float eye[3], const float position[3], const float rotation[9],
                                   const float* centres, const float* translations, const float* rotations,
                                   int bone_count) {
  if (!model) return;
  Model* level = model_level_for(model, position);
  shader_set_bones(bone_count, centres, translations, rotations);
  for (Model* mesh = level; mesh; mesh = mesh->next) {
    // The counterpart of the lit pass: anything but material -1 is passed over.
    if (mesh->material != -1.0f) continue;
    // The shader programs compute the coordinates themselves.
    if (!gl_caps.shaders_usable) mesh_sphere_map(mesh, eye, position, rotation);
    // The intensity scales the colour, not the alpha: 0.5 at intensity 0.5 gives 0.25 with alpha
    // 1.
    float k = mesh->colour[3];
    glColor4f(mesh->colour[0] * k, mesh->colour[1] * k, mesh->colour[2] * k, 1);
    if (bone_count > 0) mesh_skin_software(mesh, centres, translations, rotations, bone_count);
    mesh_draw(mesh);
  }
}

void model_draw_reflective(Model* model, const float eye[3], const float position[3], const float rotation[9]) {
  model_draw_reflective_skinned(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}

// Outlines this one mesh, without following next, from the current positions. Each triangle is a
// loop of its own, which GL closes, so an edge shared by two triangles is drawn twice.
void model_draw_wireframe(const Model* mesh) {
  if (!mesh) return;
  for (int t = 0; t < mesh->triangle_count; t++) {
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 3; k++) glVertex3fv(mesh->positions + size_t(mesh->triangles[t * 3 + k]) * 3);
    glEnd();
  }
}
