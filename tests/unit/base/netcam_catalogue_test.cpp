#include "base/netcam_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using Paths = std::vector<std::string>;

// Two makers (given out of order, names in mixed case) and generic rows.
constexpr const char* kCatalogue = R"(<?xml version="1.0"?>
<cams>
  <manufacturer name=" Zeta ">
    <model id="z2"><name>Z2</name><urls>
      <jpg>/img/snap.jpg</jpg><jpg>/cgi/one.cgi</jpg><mjpg>/video.mjpg</mjpg></urls></model>
    <model id="z1"><name> z1 </name><urls>
      <jpg>/img/snap.jpg</jpg><jpg>  </jpg><jpg>/snapshot.cgi?user={user}&amp;pwd={pwd}</jpg>
    </urls></model>
  </manufacturer>
  <manufacturer name="alpha">
    <model><name>A</name><urls><jpg>a.jpg</jpg></urls><other>x</other></model>
  </manufacturer>
  <manufacturer name="&lt;Generic&gt;">
    <model><name>G</name><urls><jpg>/image.jpg</jpg><mjpg>/video.mjpg</mjpg></urls></model>
  </manufacturer>
</cams>)";

TEST(NetcamCatalogue, ReducesAddressTemplatesToPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"/snapshot.cgi?user={user}&pwd={pwd}", "snapshot.cgi?user=&pwd="},
      {"  /img/snap.jpg ", "img/snap.jpg"},
      {"//twice", "/twice"},
      {"/a{unclosed/b", "a"},
      {"{x}/{y}z", "z"},
      {"", ""},
  };
  for (const auto& [address, path] : cases) EXPECT_EQ(NetcamTemplatePath(address), path) << address;
}

TEST(NetcamCatalogue, ReadsRowsInMakerAndModelOrder) {
  NetcamCatalogue catalogue;
  ASSERT_EQ(catalogue.Parse(kCatalogue), "");
  std::vector<std::string> rows;
  for (const auto& row : catalogue.rows()) {
    rows.push_back(row.manufacturer + "|" + row.model + "|" + row.path);
  }
  EXPECT_EQ(rows, (Paths{"<Generic>|G|image.jpg", "<Generic>|G|video.mjpg", "alpha|A|a.jpg",
                         "Zeta|z1|img/snap.jpg", "Zeta|z1|snapshot.cgi?user=&pwd=",
                         "Zeta|Z2|img/snap.jpg", "Zeta|Z2|cgi/one.cgi", "Zeta|Z2|video.mjpg"}));
  EXPECT_EQ(catalogue.Manufacturers(), (Paths{"alpha", "Zeta"}));
  EXPECT_EQ(catalogue.Models("ZETA"), (Paths{"z1", "Z2"}));
  EXPECT_EQ(catalogue.Models("nobody"), (Paths{"A", "G", "z1", "Z2"}));
}

TEST(NetcamCatalogue, RanksCandidatePathsByHowManyModelsUseThem) {
  NetcamCatalogue catalogue;
  ASSERT_EQ(catalogue.Parse(kCatalogue), "");
  const struct {
    const char* maker;
    const char* model;
    Paths paths;
  } cases[] = {
      // A path two models share ranks first; equal counts go in descending text order.
      {"zeta",
       "",
       {"video.mjpg", "img/snap.jpg", "snapshot.cgi?user=&pwd=", "image.jpg", "cgi/one.cgi"}},
      {"Zeta", "z2", {"video.mjpg", "img/snap.jpg", "cgi/one.cgi"}},
      {"",
       "",
       {"video.mjpg", "img/snap.jpg", "snapshot.cgi?user=&pwd=", "image.jpg", "cgi/one.cgi",
        "a.jpg"}},
      {"Zeta", "nothing", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(catalogue.CandidatePaths(c.maker, c.model), c.paths) << c.maker << "/" << c.model;
  }
}

TEST(NetcamCatalogue, RefusesWhatIsNoCatalogue) {
  const std::pair<std::string, const char*> cases[] = {
      {"not xml at all", "not XML"},
      {"<?xml version=\"1.0\"?><cams><manufacturer name=\"x\">", "not XML"},
      {"<?xml version=\"1.0\"?><cams/>", "no model"},
      {"<cams><manufacturer name=\"x\"><model><name>m</name></model></manufacturer></cams>",
       "no model"},
      {std::string(NetcamCatalogue::kMaxFileSize + 1, ' '), "larger"},
  };
  for (const auto& [text, error] : cases) {
    NetcamCatalogue catalogue;
    EXPECT_NE(catalogue.Parse(text).find(error), std::string::npos) << text.substr(0, 60);
    EXPECT_TRUE(catalogue.empty());
    EXPECT_TRUE(catalogue.CandidatePaths("", "").empty());
  }
}

TEST(NetcamCatalogue, DataFolderCopyWinsAndTheShippedOneIsInstalledWhenMissing) {
  test::IsolatedEnvironment env;
  InitFolders();
  // The shipped catalogue lies in the program folder (the build's bin/) and parses.
  const std::string shipped = ProgramFolder() + "orvane_netcams.xml";
  NetcamCatalogue catalogue;
  ASSERT_EQ(catalogue.Load(shipped), "");
  EXPECT_GE(catalogue.Manufacturers().size(), 5u);
  EXPECT_FALSE(catalogue.CandidatePaths("", "").empty());

  EXPECT_EQ(NetcamCataloguePath(), shipped);
  EXPECT_EQ(InstallNetcamCatalogue(), "");
  EXPECT_EQ(NetcamCataloguePath(), CameraModelsPath());
  // An update in the data folder is kept, not overwritten by the shipped copy.
  std::ofstream(CameraModelsPath()) << kCatalogue;
  EXPECT_EQ(InstallNetcamCatalogue(), "");
  NetcamCatalogue updated;
  EXPECT_EQ(updated.Load(NetcamCataloguePath()), "");
  EXPECT_EQ(updated.Manufacturers(), (Paths{"alpha", "Zeta"}));
  // A missing file is an empty catalogue, not an error.
  NetcamCatalogue none;
  EXPECT_EQ(none.Load((env.dataFolder() / "absent.xml").string()), "");
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace orvane
