/*
 * Checks how level of detail files are told by name from their base model, and how levels are
 * linked behind it by rising threshold.
 */
#include "assets/model_cache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ModelLodNamesTest, LevelsAreTheBaseFollowedByLodAndANumber) {
  // The number n gives the threshold 2^n: lod3 is 8, lod1e1 is 2^10 = 1024. Case counts, and the
  // base must end right before _lod.
  struct Case {
    const char* indexed;
    int found;
    float threshold;
  } cases[] = {
      {"m/a_lod3.qm.gz", 1, 8},   {"m/a_lod1.qm", 1, 2},    {"m/ab_lod2.qm", 0, 0},  {"m/a_lod.qm", 0, 0},
      {"m/a_lod0.5.qm", 1, std::sqrt(2.0f)}, {"m/a_lod1e1.qm", 1, 1024}, {"m/a_lodx.qm", 0, 0}, {"M/a_lod3.qm", 0, 0},
      {"m/a.qm", 0, 0},
  };
  for (const Case& c : cases) {
    float threshold = -1;
    EXPECT_EQ(model_lod_name_threshold(c.indexed, "m/a", &threshold), c.found) << c.indexed;
    if (c.found) {
      EXPECT_FLOAT_EQ(threshold, c.threshold) << c.indexed;
    }
  }
}

TEST(ModelLodNamesTest, LevelsHangInAscendingOrder) {
  Model head = {}, l8 = {}, l2 = {}, l8b = {}, l32 = {};
  l8.lod_threshold = 8;
  l2.lod_threshold = 2;
  l8b.lod_threshold = 8;
  l32.lod_threshold = 32;
  for (Model* l : {&l8, &l32, &l2, &l8b}) model_lod_insert(&head, l);
  // An equal threshold goes before the one already there.
  const Model* want[] = {&l2, &l8b, &l8, &l32};
  const Model* at = head.lod_next;
  for (const Model* w : want) {
    // A list that ends early fails the remaining comparisons instead of following null.
    EXPECT_EQ(at, w);
    at = at ? at->lod_next : nullptr;
  }
  EXPECT_EQ(at, nullptr);
}

}  // namespace
