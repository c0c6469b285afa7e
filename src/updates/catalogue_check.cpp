#include "updates/catalogue_check.h"

#include <pugixml.hpp>

#include <filesystem>
#include <string_view>

namespace orvane {

std::string CatalogueProblem(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return "cannot read " + path + ": " + ec.message();
  if (size > kMaxCatalogueBytes) return "the catalogue is larger than 16 MiB";
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
  if (!parsed) return std::string("not well-formed XML: ") + parsed.description();
  for (pugi::xml_node maker : doc.document_element().children("manufacturer")) {
    for (pugi::xml_node model : maker.children("model")) {
      if (!std::string_view(model.child("name").text().as_string()).empty()) return {};
    }
  }
  return "the catalogue names no camera model";
}

}  // namespace orvane
