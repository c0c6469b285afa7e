// The XML files the panel downloads: the models catalogue of network cameras and the update feed.
// Input: a first byte choosing the feed (odd) or the catalogue (even), then the XML.

#include "base/netcam_catalogue.h"
#include "fuzz/fuzz_input.h"
#include "updates/update_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  fuzz::InputReader input(fuzz::AsText(data, size));
  const bool feed = input.Byte() & 1;
  const std::string_view xml = input.Rest();
  if (feed) {
    UpdateFeed read;
    std::string error;
    ParseUpdateFeed(xml, "en", read, error);
    return 0;
  }
  NetcamCatalogue catalogue;
  if (!catalogue.Parse(xml).empty()) {
    fuzz::Require(catalogue.empty());
    return 0;
  }
  const std::vector<std::string> manufacturers = catalogue.Manufacturers();
  catalogue.CandidatePaths("", "");
  for (size_t i = 0; i < manufacturers.size() && i < 4; ++i) {
    const std::vector<std::string> models = catalogue.Models(manufacturers[i]);
    catalogue.CandidatePaths(manufacturers[i], models.empty() ? std::string() : models.front());
  }
  for (const NetcamCatalogue::Row& row : catalogue.rows()) NetcamTemplatePath(row.path);
  return 0;
}
