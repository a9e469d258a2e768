// The texture variants offered for the rider's looks.
#include "ui/variants.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/index.h"
#include "files/paths.h"
#include "physics/catalogue.h"
#include "platform/vector.h"
#include "support/testing.h"
#include "ui/widgets.h"

namespace {

// Lists the texture images whose file names start with a given prefix, and checks the labels shown
// in a menu against the names that a rider wears. The lists come from a file index over the search
// folders, which depend on environment variables. A test therefore sets the variable and creates
// its files first, then resets the index, and only then asks for variants. One pair of vectors is
// refilled by call after call and freed at the end.
struct VariantsTest : ::testing::Test {
  TempFolder home;
  // Must stay below home: members are built in order, and this one reads the folder's path.
  EnvGuard xdg{"XDG_DATA_HOME", home.path.c_str()};
  TextureVariants list = {};
  void TearDown() override {
    zent_vector_free(&list.names);
    zent_vector_free(&list.labels);
    search_folders_reset_for_test();
    file_index_reset_for_test();
  }
  // The index over the search folders as they now stand.
  static void index_again() {
    // Folders and index are both dropped, as an index kept from earlier would not know the new
    // folders or files.
    search_folders_reset_for_test();
    file_index_reset_for_test();
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (int i = 0; i < list.labels.count; i++) out.push_back(static_cast<const char* const*>(list.labels.items)[i]);
    return out;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int i = 0; i < list.names.count; i++) {
      const char* n = static_cast<const char* const*>(list.names.items)[i];
      // The default look has a null name, from which no std::string can be built, so it is shown
      // as "(none)".
      out.push_back(n ? n : "(none)");
    }
    return out;
  }
};

TEST_F(VariantsTest, ImagesWithThePrefixAreOfferedInIndexOrder) {
  std::string root = home.file("data/");
  EnvGuard data("VL_HOME", root.c_str());
  // Only png files whose own name starts with the prefix count, in whatever folder. The _norm and
  // _spec companions, the jpg, the txt, "xkx450f-no.png" and "kx450fv2013-new.png", which lacks
  // the dash after kx450f, all have to stay out.
  for (const char* f : {"bikes/kx450f-storm.png", "bikes/kx450f-storm_norm.png", "bikes/kx450f-storm_spec.png",
                        "kx450f-apex.png", "kx450f-apex.jpg", "kx450fv2013-new.png", "wheels-gold.png.scram",
                        "wheels-gold_norm.png.scram", "wheels-gold_spec.png.scram", "wheels-.png",
                        "sub/dir/cr125-blue.png", "xkx450f-no.png", "kx450f-notes.txt"}) {
    std::filesystem::create_directories(std::filesystem::path(root + f).parent_path());
    file_write_all(root + f, "x");
  }
  index_again();

  // Both 2013 and 2011 "kx450f" bikes share the prefix.
  EXPECT_STREQ(bike_graphics_prefix("kx450f(2013)"), "kx450f-");
  EXPECT_STREQ(bike_graphics_prefix("kx450f(2011)"), "kx450f-");
  texture_variants_list(&list.names, &list.labels, bike_graphics_prefix("kx450f(2011)"));
  // Storm comes before apex because the order is that of the path, and "bikes/" sorts before
  // "kx450f".
  EXPECT_EQ(labels(), (std::vector<std::string>{"default", "storm", "apex"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"(none)", "@bikes/kx450f-storm.png", "@kx450f-apex.png"}));

  // A scrambled file under its plain name; a file that is only the prefix.
  texture_variants_list(&list.names, &list.labels, "wheels-");
  EXPECT_EQ(labels(), (std::vector<std::string>{"default", "", "gold"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"(none)", "@wheels-.png", "@wheels-gold.png"}));

  // The 50s wear their brand's 125 graphics.
  texture_variants_list(&list.names, &list.labels, bike_graphics_prefix("rs50cr"));
  EXPECT_EQ(names(), (std::vector<std::string>{"(none)", "@sub/dir/cr125-blue.png"}));

  // Nothing found, and no prefix at all: only "default".
  texture_variants_list(&list.names, &list.labels, "rider_head-");
  EXPECT_EQ(labels(), (std::vector<std::string>{"default"}));
  texture_variants_list(&list.names, &list.labels, nullptr);
  EXPECT_EQ(labels(), (std::vector<std::string>{"default"}));

  // A choice shows the labels; the selected name is what the rider wears.
  MenuChoice c = menu_choice("Bike Graphics", nullptr, 0, 2);
  texture_variants_fill(&list, &c, "kx450f-");
  EXPECT_EQ(c.option_count, 3);
  EXPECT_STREQ(c.options[1], "storm");
  EXPECT_STREQ(texture_variant_name(&list, &c), "@kx450f-apex.png");
  c.selected = 0;
  EXPECT_EQ(texture_variant_name(&list, &c), nullptr);
  // A selection beyond the three options gives null, the same as the default look.
  c.selected = 9;
  EXPECT_EQ(texture_variant_name(&list, &c), nullptr);
}

TEST_F(VariantsTest, TheBuiltDataOffersLooksForEveryBike) {
  EnvGuard data("VL_HOME", VELMORA_BUILD_DIR);
  index_again();
  // Every catalogue bike has its prefix, found by name.
  for (int i = 0; i < BIKE_MODEL_COUNT; i++) {
    const char* prefix = bike_graphics_prefix(BIKE_MODELS[i]->name);
    // Has to stop the test, as the prefix is used right after.
    ASSERT_NE(prefix, nullptr) << BIKE_MODELS[i]->name;
    texture_variants_list(&list.names, &list.labels, prefix);
    // The default alone makes 1, so 2 means that at least one real image was found.
    EXPECT_GE(list.labels.count, 2) << prefix;
    EXPECT_EQ(labels()[0], "default");
  }
  EXPECT_EQ(bike_graphics_prefix("no such bike"), nullptr);
  for (const char* prefix : {"rider_body-", "rider_head-", "wheels-"}) {
    texture_variants_list(&list.names, &list.labels, prefix);
    EXPECT_GE(list.labels.count, 2) << prefix;
    // Labels follow the names, which follow the index.
    std::vector<std::string> n = names();
    // Starts at 1 to pass over the default, which has no file.
    for (size_t i = 1; i < n.size(); i++) {
      std::string file = std::string(prefix) + labels()[i] + ".png";
      // Rebuilds the file name from prefix and label, and the listed name must end in it: label
      // "gold" under "wheels-" needs "wheels-gold.png".
      EXPECT_EQ(n[i].substr(n[i].size() - file.size()), file);
      // Just before the file name comes a slash, or the leading @ when the file lies at the top.
      // In that case the whole name is one character longer than the file name.
      EXPECT_TRUE(n[i][n[i].size() - file.size() - 1] == '/' || n[i].size() == file.size() + 1) << n[i];
      // Entry 1 has only the default before it, so comparing starts at 2. The strict order,
      // without regard to case, also rules out duplicates.
      if (i > 1) {
        EXPECT_LT(strcasecmp(n[i - 1].c_str(), n[i].c_str()), 0);
      }
    }
  }
}

}  // namespace
