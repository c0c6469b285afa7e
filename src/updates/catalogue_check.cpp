#include "updates/catalogue_check.h"

#include <algorithm>
#include <filesystem>

#include "base/netcam_catalogue.h"

namespace orvane {

std::string CatalogueProblem(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return "cannot read " + path + ": " + ec.message();
  if (size > kMaxCatalogueBytes) return "the catalogue is larger than 16 MiB";
  // The same reader the camera window uses, so whatever is installed can be listed there.
  NetcamCatalogue catalogue;
  if (std::string error = catalogue.Load(path); !error.empty()) return error;
  const auto& rows = catalogue.rows();
  if (std::none_of(rows.begin(), rows.end(), [](const auto& row) { return !row.model.empty(); }))
    return "the catalogue names no camera model";
  return {};
}

}  // namespace orvane
