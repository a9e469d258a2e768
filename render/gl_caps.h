// What the driver offers, probed once when the GL context exists: its
// identification strings, the extensions the game has paths for, the number
// of texture units, and the extension entry points the game calls through
// pointers. A missing entry point stays null and its feature flag off.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

struct GlCaps {
  const char* vendor;  // "NULL" when the driver gives no string
  const char* renderer;
  const char* version;
  const char* extensions;
  int version_major;  // "%d.%d" of the version string, 0 when it does not parse
  int version_minor;
  int has_generate_mipmap;     // GL_SGIS_generate_mipmap
  int has_framebuffer_object;  // GL_EXT_framebuffer_object
  int has_multitexture;        // GL_ARB_multitexture
  int has_fragment_shader;     // GL_ARB_fragment_shader
  int has_vertex_shader;       // GL_ARB_vertex_shader
  int texture_units;           // 1 without multitexture
  // Every drawing path tests this before touching a shader program or a
  // texture unit above 0. Off until the start-up has built the programs.
  int shaders_usable;
};

extern GlCaps gl_caps;

// The entry points, named as the driver exports them.
struct GlProcs {
  PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
  PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
  PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB;
  PFNGLMULTITEXCOORD4FVARBPROC glMultiTexCoord4fvARB;
  PFNGLMULTITEXCOORD4IVARBPROC glMultiTexCoord4ivARB;
  PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
  PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
  PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
  PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT;
  PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
  PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT;
  PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
  PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB;
  PFNGLUNIFORM1IARBPROC glUniform1iARB;
  PFNGLUNIFORM3FVARBPROC glUniform3fvARB;
  PFNGLUNIFORMMATRIX3FVARBPROC glUniformMatrix3fvARB;
};

extern GlProcs gl_procs;

// Fills gl_caps and gl_procs; the GL context must be current. Leaves
// shaders_usable as it was.
void gl_caps_probe();

// 1 when the blank-separated extension list holds the name as a whole
// token; a name with a blank in it is never present.
int gl_extension_present(const char* extensions, const char* name);
