/*
 * Turns the driver's strings into feature flags, then fetches the entry points each feature needs
 * and withdraws the flag when a required one is missing. The results live in two globals, gl_caps
 * and gl_procs. The probe must run before the shader switch, which combines its flags with the
 * player's setting and the outcome of the program build.
 */
#include "gfx/gl_caps.h"

#include <cstdio>
#include <cstring>

#include "platform/log.h"
#include "platform/window.h"

// Until the probe runs, the strings can be printed, one texture unit is assumed and every feature
// is off.
GlCaps gl_caps = {"NULL", "NULL", "NULL", "NULL", 0, 0, 0, 0, 0, 0, 0, 1, 0};
GlProcs gl_procs = {};

namespace {

const char* gl_string(GLenum which) {
  const GLubyte* s = glGetString(which);
  return s ? reinterpret_cast<const char*>(s) : nullptr;
}

// The slot's own type picks the cast, so the name must be the function that the slot is declared
// for.
template <typename T>
void fetch(T* slot, const char* name) {
  *slot = reinterpret_cast<T>(zent_gl_proc_address(name));
}

// Fetches each (slot, name) pair; 0 when any of them is missing.
int all_present() { return 1; }
// Handles one pair and recurses on the rest until the empty overload returns 1.
template <typename P, typename... Rest>
int all_present(P* slot, const char* name, Rest... rest) {
  fetch(slot, name);
  // Computed before the test below, so a missing function doesn't keep later ones from being
  // fetched. Slots can therefore be filled while the feature is off: test the flag, not a pointer.
  int tail = all_present(rest...);
  return *slot != nullptr && tail;
}

}  // namespace

int gl_extension_present(const char* extensions, const char* name) {
  // An empty name is refused because its zero length would never move the search loop on.
  if (!extensions || !name || !name[0] || strchr(name, ' ')) return 0;
  size_t length = strlen(name);
  // A hit inside a longer name is passed over: looking for GL_EXT_texture in "GL_EXT_texture3D
  // GL_EXT_texture", the first hit ends at '3' and the second one counts. Skipping the whole hit
  // loses nothing, as the name holds no blank where another token could begin.
  for (const char* at = extensions; (at = strstr(at, name)) != nullptr; at += length) {
    bool starts = at == extensions || at[-1] == ' ';
    bool ends = at[length] == ' ' || at[length] == 0;
    if (starts && ends) return 1;
  }
  return 0;
}

void gl_caps_read_strings(const char* vendor, const char* renderer, const char* version, const char* extensions) {
  // The pointers are stored, not copied, so the strings must outlive their use through gl_caps.
  gl_caps.vendor = vendor ? vendor : "NULL";
  gl_caps.renderer = renderer ? renderer : "NULL";
  gl_caps.version = version ? version : "NULL";
  gl_caps.extensions = extensions ? extensions : "NULL";
  int major = 0, minor = 0;
  // Text after the numbers is ignored, so "2.1 x" gives 2 and 1. With only one number, as in "3",
  // both become 0.
  if (sscanf(gl_caps.version, "%d.%d", &major, &minor) != 2) major = minor = 0;
  gl_caps.version_major = major;
  gl_caps.version_minor = minor;
  const char* e = gl_caps.extensions;
  gl_caps.has_generate_mipmap = gl_extension_present(e, "GL_SGIS_generate_mipmap");
  gl_caps.has_framebuffer_object = gl_extension_present(e, "GL_EXT_framebuffer_object");
  gl_caps.has_multitexture = gl_extension_present(e, "GL_ARB_multitexture");
  gl_caps.has_fragment_shader = gl_extension_present(e, "GL_ARB_fragment_shader");
  gl_caps.has_vertex_shader = gl_extension_present(e, "GL_ARB_vertex_shader");
  gl_caps.texture_units = 1;
}

void gl_caps_log() {
  zent_log("GL_VENDOR: %s\n", gl_caps.vendor);
  zent_log("GL_RENDERER: %s\n", gl_caps.renderer);
  zent_log("GL_VERSION: %s\n", gl_caps.version);
  zent_log("GL_EXTENSIONS: %s\n", gl_caps.extensions);
}

void gl_caps_probe() {
  gl_caps_read_strings(gl_string(GL_VENDOR), gl_string(GL_RENDERER), gl_string(GL_VERSION), gl_string(GL_EXTENSIONS));
  if (gl_caps.has_multitexture) {
    // Stays 1 if the query fails, since GL then leaves the variable untouched.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    gl_caps.texture_units = units;
    zent_log("%d texture units\n", units);
  }

  GlProcs& p = gl_procs;
  // Drops pointers from an earlier probe, which may not be valid in a new context.
  p = GlProcs{};
  if (gl_caps.has_multitexture) {
    // Immediate-mode meshes test these three themselves.
    fetch(&p.glMultiTexCoord3fvARB, "glMultiTexCoord3fvARB");
    fetch(&p.glMultiTexCoord4fvARB, "glMultiTexCoord4fvARB");
    fetch(&p.glMultiTexCoord4ivARB, "glMultiTexCoord4ivARB");
    if (!all_present(&p.glActiveTextureARB, "glActiveTextureARB", &p.glClientActiveTextureARB,
                     "glClientActiveTextureARB"))
      gl_caps.has_multitexture = 0;
  }
  if (gl_caps.has_framebuffer_object) {
    // Fetched outside the required set: it can be null while the framebuffer flag stays on, so
    // callers have to test it.
    fetch(&p.glGenerateMipmapEXT, "glGenerateMipmapEXT");
    if (!all_present(&p.glGenFramebuffersEXT, "glGenFramebuffersEXT", &p.glDeleteFramebuffersEXT,
                     "glDeleteFramebuffersEXT", &p.glBindFramebufferEXT, "glBindFramebufferEXT",
                     &p.glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT", &p.glCheckFramebufferStatusEXT,
                     "glCheckFramebufferStatusEXT"))
      gl_caps.has_framebuffer_object = 0;
  }
  // The programs need every call of the build and the switch; without one
  // of them neither shader flag stays set.
  if (gl_caps.has_fragment_shader && gl_caps.has_vertex_shader &&
      !all_present(&p.glUseProgramObjectARB, "glUseProgramObjectARB", &p.glGetUniformLocationARB,
                   "glGetUniformLocationARB", &p.glUniform1iARB, "glUniform1iARB", &p.glUniform3fvARB,
                   "glUniform3fvARB", &p.glUniformMatrix3fvARB, "glUniformMatrix3fvARB", &p.glCreateShaderObjectARB,
                   "glCreateShaderObjectARB", &p.glShaderSourceARB, "glShaderSourceARB", &p.glCompileShaderARB,
                   "glCompileShaderARB", &p.glCreateProgramObjectARB, "glCreateProgramObjectARB",
                   &p.glAttachObjectARB, "glAttachObjectARB", &p.glLinkProgramARB, "glLinkProgramARB",
                   &p.glGetObjectParameterivARB, "glGetObjectParameterivARB", &p.glGetInfoLogARB, "glGetInfoLogARB",
                   &p.glDetachObjectARB, "glDetachObjectARB", &p.glDeleteObjectARB, "glDeleteObjectARB"))
    gl_caps.has_fragment_shader = gl_caps.has_vertex_shader = 0;
}

int gl_shaders_available() { return gl_caps.has_fragment_shader && gl_caps.texture_units > 3; }

int gl_shader_switch(int use_shader, int ground_method_shaders, int (*build)()) {
  gl_caps.shaders_usable = use_shader && gl_shaders_available();
  // The flag is already on while build runs; a failed or null build turns it off again.
  if (gl_caps.shaders_usable) gl_caps.shaders_usable = build ? build() != 0 : 0;
  // Can be 0 with shaders_usable still on: the ground then takes its other path while the programs
  // remain available elsewhere.
  return gl_caps.shaders_usable && ground_method_shaders;
}
