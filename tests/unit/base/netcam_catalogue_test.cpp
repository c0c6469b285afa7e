#include "base/netcam_catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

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

// Streams beside pictures: a model with both, a model with streams only, generic streams, and
// <rtsp> elements that give no main path.
constexpr const char* kStreams = R"(<?xml version="1.0"?>
<cams>
  <manufacturer name="Zeta">
    <model><name>Z1</name><urls><jpg>/z1.jpg</jpg></urls>
      <rtsp><main>/Streaming/101</main><sub>/Streaming/102</sub></rtsp>
      <rtsp><main> /h264/main </main></rtsp>
      <rtsp><sub>/orphan</sub></rtsp><rtsp><main>  </main></rtsp><rtsp/>
    </model>
    <model><name>Z2</name><rtsp><main>/stream1</main><sub>/z2sub</sub></rtsp>
      <rtsp><main>/Streaming/101</main><sub>/Streaming/102</sub></rtsp></model>
  </manufacturer>
  <manufacturer name="&lt;Generic&gt;">
    <model><name>S</name><urls><rtsp><main>/inside-urls</main></rtsp></urls>
      <rtsp><main>/stream1</main><sub>/stream2</sub></rtsp></model>
  </manufacturer>
</cams>)";

TEST(NetcamCatalogue, ReadsStreamsBesidePicturesAndRanksThemApart) {
  NetcamCatalogue catalogue;
  ASSERT_EQ(catalogue.Parse(kStreams), "");
  std::vector<std::string> rows;
  for (const auto& row : catalogue.rows()) {
    const bool rtsp = row.kind == NetcamCatalogue::Kind::kRtsp;
    rows.push_back(row.manufacturer + "|" + row.model + "|" + (rtsp ? "rtsp " : "") + row.path +
                   (row.subPath.empty() ? "" : " + " + row.subPath));
  }
  EXPECT_EQ(rows,
            (Paths{"<Generic>|S|rtsp stream1 + stream2", "Zeta|Z1|z1.jpg",
                   "Zeta|Z1|rtsp Streaming/101 + Streaming/102", "Zeta|Z1|rtsp h264/main",
                   "Zeta|Z2|rtsp stream1 + z2sub", "Zeta|Z2|rtsp Streaming/101 + Streaming/102"}));
  // A model with streams only is a model like any other.
  EXPECT_EQ(catalogue.Models("Zeta"), (Paths{"Z1", "Z2"}));

  const struct {
    const char* maker;
    const char* model;
    Paths pictures, streams;
  } ranks[] = {
      // Two models share each of the first two: equal counts, in descending text order.
      {"", "", {"z1.jpg"}, {"Streaming/101", "stream1", "h264/main"}},
      {"Zeta", "", {"z1.jpg"}, {"Streaming/101", "stream1", "h264/main"}},
      {"Zeta", "Z2", {}, {"Streaming/101", "stream1"}},
      {"Other", "", {}, {"stream1"}},
  };
  for (const auto& c : ranks) {
    SCOPED_TRACE(std::string(c.maker) + "/" + c.model);
    EXPECT_EQ(catalogue.CandidatePaths(c.maker, c.model), c.pictures);
    EXPECT_EQ(catalogue.RtspCandidatePaths(c.maker, c.model), c.streams);
  }

  const struct {
    const char* maker;
    const char* model;
    const char* main;
    const char* sub;
  } subs[] = {
      {"Zeta", "Z2", "stream1", "z2sub"},
      {"Zeta", "Z1", "stream1", ""},  // not a stream of Z1
      {"", "", "Streaming/101", "Streaming/102"},
      // Equal counts of different sub-streams: the same order as the ranking.
      {"", "", "stream1", "z2sub"},
      {"Other", "", "stream1", "stream2"},
      {"Zeta", "Z1", "h264/main", ""},
      {"", "", "/stream1", ""},  // paths compare as the catalogue holds them
  };
  for (const auto& c : subs) {
    EXPECT_EQ(catalogue.RtspSubPath(c.maker, c.model, c.main), c.sub)
        << c.maker << "/" << c.model << " " << c.main;
  }
}

// A reader that knows only <urls> sees the shipped catalogue as it was before streams were added:
// the picture rows are the same with every <rtsp> element taken out.
TEST(NetcamCatalogue, StreamsAreInvisibleToAPictureReader) {
  std::ifstream in(std::filesystem::path(ORVANE_SOURCE_DIR) / "data/orvane_netcams.xml",
                   std::ios::binary);
  ASSERT_TRUE(in.is_open());
  const std::string shipped(std::istreambuf_iterator<char>(in), {});
  const std::string picturesOnly =
      std::regex_replace(shipped, std::regex("<rtsp>\\s*<main>[\\s\\S]*?</rtsp>"), "");
  ASSERT_NE(picturesOnly.size(), shipped.size());
  ASSERT_EQ(picturesOnly.find("</main>"), std::string::npos);

  NetcamCatalogue full, old;
  ASSERT_EQ(full.Parse(shipped), "");
  ASSERT_EQ(old.Parse(picturesOnly), "");
  const auto pictures = [](const NetcamCatalogue& catalogue) {
    std::vector<std::string> rows;
    for (const auto& row : catalogue.rows()) {
      if (row.kind == NetcamCatalogue::Kind::kPicture) {
        rows.push_back(row.manufacturer + "|" + row.model + "|" + row.path);
      }
    }
    return rows;
  };
  EXPECT_EQ(pictures(full), pictures(old));
  EXPECT_EQ(old.rows().size(), pictures(old).size());
  EXPECT_TRUE(old.RtspCandidatePaths("", "").empty());
  // The shipped streams: the generic ones for any maker, each maker's own first.
  EXPECT_FALSE(full.RtspCandidatePaths("", "").empty());
  EXPECT_EQ(full.RtspCandidatePaths("Hikvision", "DS-2CD2xxx").front(), "Streaming/Channels/101");
  EXPECT_EQ(full.RtspSubPath("", "", "stream1"), "stream2");
}

TEST(NetcamCatalogue, RefusesWhatIsNoCatalogue) {
  const std::pair<std::string, const char*> cases[] = {
      {"not xml at all", "not XML"},
      {"<?xml version=\"1.0\"?><cams><manufacturer name=\"x\">", "not XML"},
      {"<?xml version=\"1.0\"?><cams/>", "no model"},
      {"<cams><manufacturer name=\"x\"><model><name>m</name></model></manufacturer></cams>",
       "no model"},
      {"<cams><manufacturer name=\"x\"><model><name>m</name><rtsp><sub>/s</sub></rtsp>"
       "</model></manufacturer></cams>",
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

// The data folder is shared by its group: an update replaces what stands at the catalogue's name
// (or at its old temporary's name) and never writes through a link put there.
TEST(NetcamCatalogue, AnInstalledUpdateReplacesALinkAndLeavesItsTargetAlone) {
  test::IsolatedEnvironment env;
  InitFolders();
  env.appdata().write("home/.bashrc", "# shell start\n");
  const auto target = env.appdata() / "home" / ".bashrc";
  for (const std::string& name : {CameraModelsPath(), CameraModelsPath() + ".new"}) {
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0) << name;
  }
  env.appdata().write("update.xml", kCatalogue);
  EXPECT_EQ(InstallNetcamCatalogueFrom((env.appdata() / "update.xml").string()), "");
  EXPECT_EQ(env.appdata().read("home/.bashrc"), "# shell start\n");
  EXPECT_FALSE(std::filesystem::is_symlink(CameraModelsPath()));
  NetcamCatalogue installed;
  EXPECT_EQ(installed.Load(CameraModelsPath()), "");
  EXPECT_EQ(installed.Manufacturers(), (Paths{"alpha", "Zeta"}));

  // Larger than a catalogue may be: nothing is installed.
  env.appdata().write("huge.xml", std::string(NetcamCatalogue::kMaxFileSize + 1, ' '));
  EXPECT_NE(InstallNetcamCatalogueFrom((env.appdata() / "huge.xml").string()), "");
  EXPECT_EQ(installed.Load(CameraModelsPath()), "");
}

}  // namespace
}  // namespace orvane
