/*
 * Compares the POV text written for a model with the expected text, character by character. A
 * small text model goes through the parser, then through the writer into a temporary file, whose
 * whole content is read back.
 */
#include "assets/pov_export.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/model.h"
#include "files/stream.h"
#include "support/testing.h"

namespace {

std::string pov_of(const std::string& qm) {
  Model* m = qm_model_parse(qm.data(), qm.size(), "@m.qm");
  EXPECT_NE(m, nullptr);
  TempFolder folder;
  std::string path = folder.file("out.pov");
  Stream* s = stream_open(path.c_str(), "wb");
  EXPECT_NE(s, nullptr);
  model_write_pov(m, s);
  // Closing comes before reading back, since buffered text might otherwise not have reached the
  // file.
  stream_close(s);
  mesh_chain_release(m);
  return file_read_all(path);
}

TEST(PovExportTest, MeshTwoTextOfTheHeadMesh) {
  // The second mesh is not written; v comes out flipped as the model keeps it.
  std::string one = pov_of(
      "QM1\n8 1 1 1 1 3 1\n"
      "0 0 0 0 1 0 0 0.25\n1.5 0 0 0 1 0 1 0\n0 -2 0.125 0 0 -1 0 1\n2 1 0\n"
      "8 1 1 1 1 0 0\n");
  // The written v is 1 minus the file's value, so 0.25 comes out as 0.750000.
  EXPECT_EQ(one,
            "mesh2 {\n"
            "\tvertex_vectors {\n\t\t3\n\t\t<0.000000,0.000000,0.000000>,\n\t\t<1.500000,0.000000,0.000000>,\n"
            "\t\t<0.000000,-2.000000,0.125000>\n\t}\n"
            "\tnormal_vectors {\n\t\t3\n\t\t<0.000000,1.000000,0.000000>,\n\t\t<0.000000,1.000000,0.000000>,\n"
            "\t\t<0.000000,0.000000,-1.000000>\n\t}\n"
            "\tuv_vectors {\n\t\t3\n\t\t<0.000000,0.750000>,\n\t\t<1.000000,1.000000>,\n\t\t<0.000000,0.000000>\n\t}\n"
            "\tface_indices {\n\t\t1\n\t\t<2,1,0>\n\t}\n"
            "}\n");
  // With zero vertices and faces the four blocks are still written, each with a count of 0 and no
  // list.
  EXPECT_EQ(pov_of("QM1\n8 1 1 1 1 0 0\n"),
            "mesh2 {\n\tvertex_vectors {\n\t\t0\n\t}\n\tnormal_vectors {\n\t\t0\n\t}\n\tuv_vectors {\n\t\t0\n\t}\n"
            "\tface_indices {\n\t\t0\n\t}\n}\n");
}

}  // namespace
