// A model's head mesh as a POV-Ray "mesh2" object, for the editor's scene
// export: positions as they stand now (a skinned mesh in its last pose),
// normals, texture coordinates as the model stores them (v flipped) and the
// triangles.
#pragma once

struct Model;
struct Stream;

void model_write_pov(const Model* model, Stream* stream);
