/*
 * Asks the OpenGL driver what it supports and loads the entry points that go with it.
 * gl_caps_probe fills gl_caps from the driver's strings first, then uses those flags to choose
 * which functions to fetch into gl_procs. A flag is cleared again if a required function cannot be
 * found, so the flags are final only once the probe has returned. It needs a current context.
 */
#include "render/gl_caps.h"

#include <cstdio>
#include <cstring>

#include "platform/log.h"
#include "platform/window.h"

GlCaps gl_caps = {"NULL", "NULL", "NULL", "NULL", 0, 0, 0, 0, 0, 0, 0, 1, 0};
GlProcs gl_procs = {};

namespace {

const char* gl_string(GLenum which) {
  // glGetString returns null on an error; the text "NULL" lets callers parse and search the result
  // without a check.
  const GLubyte* s = glGetString(which);
  return s ? reinterpret_cast<const char*>(s) : "NULL";
}

template <typename T>
void fetch(T* slot, const char* name) {
  *slot = reinterpret_cast<T>(zent_gl_proc_address(name));
}

}  // namespace

int gl_extension_present(const char* extensions, const char* name) {
  // An empty name would match everywhere with length 0, and the loop below would never move on. A
  // name with a space could span two entries.
  if (!extensions || !name || !name[0] || strchr(name, ' ')) return 0;
  size_t length = strlen(name);
  for (const char* at = extensions; (at = strstr(at, name)) != nullptr; at += length) {
    // Only whole words count: GL_EXT_texture must not be found inside GL_EXT_texture3D. After a
    // partial hit the search can skip the full length, as a whole word starts at the beginning or
    // after a space and the name has none.
    bool starts = at == extensions || at[-1] == ' ';
    bool ends = at[length] == ' ' || at[length] == 0;
    if (starts && ends) return 1;
  }
  return 0;
}

void gl_caps_probe() {
  gl_caps.vendor = gl_string(GL_VENDOR);
  gl_caps.renderer = gl_string(GL_RENDERER);
  gl_caps.version = gl_string(GL_VERSION);
  gl_caps.extensions = gl_string(GL_EXTENSIONS);
  int major = 0, minor = 0;
  // Both numbers must parse: a string starting with 2.1 gives 2 and 1, while "NULL" leaves 0 and
  // 0.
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
  if (gl_caps.has_multitexture) {
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    gl_caps.texture_units = units;
    zent_log("%d texture units\n", units);
  }

  // Clears pointers from an earlier probe, so functions not fetched below are null.
  gl_procs = GlProcs{};
  if (gl_caps.has_multitexture) {
    fetch(&gl_procs.glActiveTextureARB, "glActiveTextureARB");
    fetch(&gl_procs.glClientActiveTextureARB, "glClientActiveTextureARB");
    fetch(&gl_procs.glMultiTexCoord3fvARB, "glMultiTexCoord3fvARB");
    fetch(&gl_procs.glMultiTexCoord4fvARB, "glMultiTexCoord4fvARB");
    fetch(&gl_procs.glMultiTexCoord4ivARB, "glMultiTexCoord4ivARB");
    // The flag depends on the two unit selectors alone.
    if (!gl_procs.glActiveTextureARB || !gl_procs.glClientActiveTextureARB) gl_caps.has_multitexture = 0;
  }
  if (gl_caps.has_framebuffer_object) {
    fetch(&gl_procs.glGenFramebuffersEXT, "glGenFramebuffersEXT");
    fetch(&gl_procs.glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    fetch(&gl_procs.glBindFramebufferEXT, "glBindFramebufferEXT");
    fetch(&gl_procs.glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    fetch(&gl_procs.glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    fetch(&gl_procs.glGenerateMipmapEXT, "glGenerateMipmapEXT");
    // glGenerateMipmapEXT is not among the functions tested, so the flag says nothing about it.
    if (!gl_procs.glGenFramebuffersEXT || !gl_procs.glDeleteFramebuffersEXT || !gl_procs.glBindFramebufferEXT ||
        !gl_procs.glFramebufferTexture2DEXT || !gl_procs.glCheckFramebufferStatusEXT)
      gl_caps.has_framebuffer_object = 0;
  }
  // Shaders are useful only as a pair: one missing function clears both flags.
  if (gl_caps.has_fragment_shader && gl_caps.has_vertex_shader) {
    fetch(&gl_procs.glUseProgramObjectARB, "glUseProgramObjectARB");
    fetch(&gl_procs.glGetUniformLocationARB, "glGetUniformLocationARB");
    fetch(&gl_procs.glUniform1iARB, "glUniform1iARB");
    fetch(&gl_procs.glUniform3fvARB, "glUniform3fvARB");
    fetch(&gl_procs.glUniformMatrix3fvARB, "glUniformMatrix3fvARB");
    if (!gl_procs.glUseProgramObjectARB || !gl_procs.glGetUniformLocationARB || !gl_procs.glUniform1iARB ||
        !gl_procs.glUniform3fvARB || !gl_procs.glUniformMatrix3fvARB)
      gl_caps.has_fragment_shader = gl_caps.has_vertex_shader = 0;
  }
}
