#include "netcam_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>

#include "base/settings.h"
#include "base/sorted_unique_list.h"
#include "platform/no_case.h"

namespace orvane {

namespace {

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

struct Model {
  std::string name;
  std::vector<std::string> paths;  // JPEG paths, then MJPEG paths, in file order
};

void AddPaths(const pugi::xml_node& urls, const char* element, std::vector<std::string>& paths) {
  for (const pugi::xml_node& address : urls.children(element)) {
    const std::string text = address.child_value();
    if (Trim(text).empty()) continue;
    paths.push_back(NetcamTemplatePath(text));
  }
}

std::vector<std::string> Sorted(const SortedUniqueList& list) {
  return {list.begin(), list.end()};
}

}  // namespace

std::string NetcamTemplatePath(std::string_view address) {
  std::string path;
  while (!address.empty()) {
    const size_t open = address.find('{');
    path += address.substr(0, open);
    if (open == std::string_view::npos) break;
    const size_t close = address.find('}', open);
    if (close == std::string_view::npos) break;
    address.remove_prefix(close + 1);
  }
  // Blanks around the template would otherwise keep its leading '/'.
  path = Trim(path);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  return Trim(path);
}

std::string NetcamCatalogue::Parse(std::string_view xml) {
  if (xml.size() > kMaxFileSize) return "The camera models file is larger than 8 MB.";
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    return "The camera models file is not XML (" + std::string(parsed.description()) + " at byte " +
           std::to_string(parsed.offset) + ").";
  }
  // Manufacturers and their models in name order (ignoring case); paths in file order.
  std::map<std::string, std::map<std::string, std::vector<std::string>, NoCaseLess>, NoCaseLess>
      makers;
  for (const pugi::xml_node& maker : document.document_element().children("manufacturer")) {
    auto& models = makers[Trim(maker.attribute("name").value())];
    for (const pugi::xml_node& model : maker.children("model")) {
      auto& paths = models[Trim(model.child_value("name"))];
      for (const pugi::xml_node& urls : model.children("urls")) {
        AddPaths(urls, "jpg", paths);
        AddPaths(urls, "mjpg", paths);
      }
    }
  }
  std::vector<Row> rows;
  for (const auto& [maker, models] : makers) {
    for (const auto& [model, paths] : models) {
      for (const std::string& path : paths) rows.push_back({maker, model, path});
    }
  }
  if (rows.empty()) return "The camera models file holds no model with a picture address.";
  rows_.insert(rows_.end(), rows.begin(), rows.end());
  return {};
}

std::string NetcamCatalogue::Load(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return "Cannot read " + path + ": " + ec.message();
  if (size > kMaxFileSize) return "The camera models file is larger than 8 MB.";
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (!in.good() && !in.eof()) return "Cannot read " + path + ".";
  return Parse(text);
}

std::vector<std::string> NetcamCatalogue::Manufacturers() const {
  SortedUniqueList makers;
  for (const Row& row : rows_) {
    if (!EqualNoCase(row.manufacturer, kGeneric)) makers.Add(row.manufacturer);
  }
  return Sorted(makers);
}

std::vector<std::string> NetcamCatalogue::Models(std::string_view manufacturer) const {
  SortedUniqueList models;
  for (const Row& row : rows_) {
    if (EqualNoCase(row.manufacturer, manufacturer)) models.Add(row.model);
  }
  if (models.empty()) {
    for (const Row& row : rows_) models.Add(row.model);
  }
  return Sorted(models);
}

std::vector<std::string> NetcamCatalogue::CandidatePaths(std::string_view manufacturer,
                                                         std::string_view model) const {
  std::map<std::string, int> counts;  // exact path -> rows carrying it
  for (const Row& row : rows_) {
    const bool selected =
        manufacturer.empty() || (model.empty() ? EqualNoCase(row.manufacturer, manufacturer) ||
                                                     EqualNoCase(row.manufacturer, kGeneric)
                                               : EqualNoCase(row.manufacturer, manufacturer) &&
                                                     EqualNoCase(row.model, model));
    if (selected) ++counts[row.path];
  }
  std::vector<std::pair<std::string, int>> ranked(counts.begin(), counts.end());
  // Most rows first; among equals, the path text in descending order ignoring case.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return CompareNoCase(a.first, b.first) > 0;
  });
  std::vector<std::string> paths;
  for (auto& [path, count] : ranked) paths.push_back(std::move(path));
  return paths;
}

std::string NetcamCataloguePath() {
  const std::string data = CameraModelsPath();
  std::error_code ec;
  if (std::filesystem::exists(data, ec)) return data;
  return ProgramFolder() + "orvane_netcams.xml";
}

std::string InstallNetcamCatalogue() {
  const std::string data = CameraModelsPath();
  const std::string shipped = ProgramFolder() + "orvane_netcams.xml";
  std::error_code ec;
  if (std::filesystem::exists(data, ec) || !std::filesystem::exists(shipped, ec)) return {};
  if (std::filesystem::equivalent(data, shipped, ec)) return {};
  const std::string temporary = data + ".new";
  std::filesystem::copy_file(shipped, temporary, std::filesystem::copy_options::overwrite_existing,
                             ec);
  if (!ec) std::filesystem::rename(temporary, data, ec);
  if (ec) {
    const std::string error = "Cannot install the camera models file: " + ec.message();
    std::filesystem::remove(temporary, ec);
    return error;
  }
  return {};
}

}  // namespace orvane
