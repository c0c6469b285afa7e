/*
 * Reads a catalogue of camera models from XML and ranks candidate picture and RTSP stream paths
 * for a chosen manufacturer and model. Parse turns each manufacturer, model and path into a flat
 * Row and appends the rows. The query methods count across those rows, so a path offered by many
 * models ranks ahead of a rare one. Load reads the file from disk within a size limit. The install
 * functions copy the shipped catalogue into the data folder when none is there yet.
 */
#include "netcam_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>

#include "base/settings.h"
#include "base/sorted_unique_list.h"
#include "platform/no_case.h"
#include "platform/private_file.h"

namespace orvane {

namespace {

std::string Trim(std::string_view text) {
  // Blank text trims to empty; for example, " snap.jpg\n" gives "snap.jpg".
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// A model's paths: JPEG paths, then MJPEG paths, then its streams, each in file order.
struct ModelPaths {
  // JPEG and MJPEG paths share this list, and both become picture rows.
  std::vector<std::string> pictures;
  std::vector<std::pair<std::string, std::string>> streams;  // main path, sub path
};

void AddPaths(const pugi::xml_node& urls, const char* element, std::vector<std::string>& paths) {
  for (const pugi::xml_node& address : urls.children(element)) {
    const std::string text = address.child_value();
    // An element holding only blanks offers no path and is skipped.
    if (Trim(text).empty()) continue;
    paths.push_back(NetcamTemplatePath(text));
  }
}

// <rtsp><main>path</main><sub>path</sub></rtsp>: a stream without a main path is skipped.
void AddStreams(const pugi::xml_node& model, ModelPaths& paths) {
  for (const pugi::xml_node& stream : model.children("rtsp")) {
    // A stream whose sub path is absent or empty is still kept, with an empty sub path.
    std::string main = NetcamTemplatePath(stream.child_value("main"));
    if (main.empty()) continue;
    paths.streams.emplace_back(std::move(main), NetcamTemplatePath(stream.child_value("sub")));
  }
}

// Whether a row is among those CandidatePaths counts for the manufacturer and model.
bool Selected(const NetcamCatalogue::Row& row, std::string_view manufacturer,
              std::string_view model) {
  // With an empty manufacturer, every row counts. With a model, only rows of that exact
  // manufacturer and model count, case ignored. With a manufacturer alone, both its rows and the
  // generic rows count.
  if (manufacturer.empty()) return true;
  if (!model.empty()) {
    return EqualNoCase(row.manufacturer, manufacturer) && EqualNoCase(row.model, model);
  }
  return EqualNoCase(row.manufacturer, manufacturer) ||
         EqualNoCase(row.manufacturer, NetcamCatalogue::kGeneric);
}

// Texts by how many times they were counted, most first; among equals, in descending order
// ignoring case.
std::vector<std::string> ByCount(const std::map<std::string, int>& counts) {
  std::vector<std::pair<std::string, int>> ranked(counts.begin(), counts.end());
  // For example, counts of a.jpg 3, b.jpg 1 and c.jpg 3 give c.jpg, a.jpg, b.jpg. Ties are ordered
  // descending without regard to case.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return CompareNoCase(a.first, b.first) > 0;
  });
  std::vector<std::string> texts;
  for (auto& [text, count] : ranked) texts.push_back(std::move(text));
  return texts;
}

std::vector<std::string> Sorted(const SortedUniqueList& list) {
  // Copies the list in its own iteration order.
  return {list.begin(), list.end()};
}

}  // namespace

std::string NetcamTemplatePath(std::string_view address) {
  std::string path;
  while (!address.empty()) {
    // Each "{...}" template is dropped along with its braces; an unclosed '{' drops the rest of
    // the text.
    const size_t open = address.find('{');
    path += address.substr(0, open);
    if (open == std::string_view::npos) break;
    const size_t close = address.find('}', open);
    if (close == std::string_view::npos) break;
    address.remove_prefix(close + 1);
  }
  // Blanks around the template would otherwise keep its leading '/'.
  path = Trim(path);
  // For example, " /{ip}snap.jpg" gives "/snap.jpg" after trimming and then "snap.jpg". The last
  // trim removes blanks that the removed slash exposed.
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  return Trim(path);
}

std::string NetcamCatalogue::Parse(std::string_view xml) {
  // The size is checked before parsing, so an oversized buffer is never handed to the parser.
  if (xml.size() > kMaxFileSize) return "The camera models file is larger than 8 MB.";
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    // The parser's description and byte offset show the user where the text stopped being readable
    // XML.
    return "The camera models file is not XML (" + std::string(parsed.description()) + " at byte " +
           std::to_string(parsed.offset) + ").";
  }
  // Manufacturers and their models in name order (ignoring case); paths in file order.
  std::map<std::string, std::map<std::string, ModelPaths, NoCaseLess>, NoCaseLess> makers;
  for (const pugi::xml_node& maker : document.document_element().children("manufacturer")) {
    // Names are trimmed and merged without regard to case, and the first spelling met is the one
    // kept. A manufacturer without a name attribute falls under an empty name.
    auto& models = makers[Trim(maker.attribute("name").value())];
    for (const pugi::xml_node& model : maker.children("model")) {
      ModelPaths& paths = models[Trim(model.child_value("name"))];
      for (const pugi::xml_node& urls : model.children("urls")) {
        // All jpg elements of a urls block come before its mjpg elements.
        AddPaths(urls, "jpg", paths.pictures);
        AddPaths(urls, "mjpg", paths.pictures);
      }
      AddStreams(model, paths);
    }
  }
  std::vector<Row> rows;
  for (const auto& [maker, models] : makers) {
    for (const auto& [model, paths] : models) {
      for (const std::string& path : paths.pictures) {
        // Picture rows carry no sub path.
        rows.push_back({maker, model, path, Kind::kPicture, {}});
      }
      for (const auto& [main, sub] : paths.streams) {
        rows.push_back({maker, model, main, Kind::kRtsp, sub});
      }
    }
  }
  // A file with no usable path adds nothing and leaves the existing rows untouched.
  if (rows.empty()) {
    return "The camera models file holds no model with a picture or stream address.";
  }
  // Rows are appended, so parsing a second text adds to the earlier rows instead of replacing
  // them.
  rows_.insert(rows_.end(), rows.begin(), rows.end());
  return {};
}

std::string NetcamCatalogue::Load(const std::string& path) {
  std::error_code ec;
  // A file that does not exist, or whose existence cannot be checked, is not an error; the
  // catalogue simply stays as it was.
  if (!std::filesystem::exists(path, ec)) return {};
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return "Cannot read " + path + ": " + ec.message();
  // The size is checked before the whole file is read into memory.
  if (size > kMaxFileSize) return "The camera models file is larger than 8 MB.";
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // A file that could not be opened leaves the stream failed without end of file, and it is
  // reported here.
  if (!in.good() && !in.eof()) return "Cannot read " + path + ".";
  return Parse(text);
}

std::vector<std::string> NetcamCatalogue::Manufacturers() const {
  SortedUniqueList makers;
  for (const Row& row : rows_) {
    // Selected already offers generic rows for every manufacturer, so they are left out of this
    // list.
    if (!EqualNoCase(row.manufacturer, kGeneric)) makers.Add(row.manufacturer);
  }
  return Sorted(makers);
}

std::vector<std::string> NetcamCatalogue::Models(std::string_view manufacturer) const {
  SortedUniqueList models;
  for (const Row& row : rows_) {
    if (EqualNoCase(row.manufacturer, manufacturer)) models.Add(row.model);
  }
  // An unknown or empty manufacturer lists the models of every manufacturer instead.
  if (models.empty()) {
    for (const Row& row : rows_) models.Add(row.model);
  }
  return Sorted(models);
}

std::vector<std::string> NetcamCatalogue::Ranked(Kind kind, std::string_view manufacturer,
                                                 std::string_view model) const {
  // Paths are counted exactly, case included, so "Snap.jpg" and "snap.jpg" rank separately.
  std::map<std::string, int> counts;  // exact path -> rows carrying it
  for (const Row& row : rows_) {
    if (row.kind == kind && Selected(row, manufacturer, model)) ++counts[row.path];
  }
  return ByCount(counts);
}

std::vector<std::string> NetcamCatalogue::CandidatePaths(std::string_view manufacturer,
                                                         std::string_view model) const {
  return Ranked(Kind::kPicture, manufacturer, model);
}

std::vector<std::string> NetcamCatalogue::RtspCandidatePaths(std::string_view manufacturer,
                                                             std::string_view model) const {
  return Ranked(Kind::kRtsp, manufacturer, model);
}

std::string NetcamCatalogue::RtspSubPath(std::string_view manufacturer, std::string_view model,
                                         std::string_view mainPath) const {
  std::map<std::string, int> counts;
  for (const Row& row : rows_) {
    // Only sub paths paired with this exact main path count. The most frequent one wins, with ties
    // settled as in ByCount.
    if (row.kind == Kind::kRtsp && row.path == mainPath && !row.subPath.empty() &&
        Selected(row, manufacturer, model)) {
      ++counts[row.subPath];
    }
  }
  const std::vector<std::string> ranked = ByCount(counts);
  return ranked.empty() ? std::string() : ranked.front();
}

std::string NetcamCataloguePath() {
  const std::string data = CameraModelsPath();
  std::error_code ec;
  // A catalogue in the data folder takes precedence over the one shipped with the program.
  if (std::filesystem::exists(data, ec)) return data;
  return ProgramFolder() + "orvane_netcams.xml";
}

std::string InstallNetcamCatalogue() {
  const std::string data = CameraModelsPath();
  const std::string shipped = ProgramFolder() + "orvane_netcams.xml";
  std::error_code ec;
  // A link at the name counts as a catalogue there: it is the data folder's to keep or replace.
  if (std::filesystem::exists(std::filesystem::symlink_status(data, ec)) ||
      !std::filesystem::exists(shipped, ec)) {
    return {};
  }
  // When both names reach the same file, there is nothing to copy.
  if (std::filesystem::equivalent(data, shipped, ec)) return {};
  const std::string error = InstallNetcamCatalogueFrom(shipped);
  return error.empty() ? error : "Cannot install the camera models file: " + error;
}

std::string InstallNetcamCatalogueFrom(const std::string& from) {
  std::ifstream in(from, std::ios::binary);
  // Reading one byte past the limit detects an oversized file without asking for its size first.
  std::string content(NetcamCatalogue::kMaxFileSize + 1, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // An empty or unreadable file reads zero bytes and is refused.
  if (in.bad() || in.gcount() == 0) return "Cannot read " + from;
  if (static_cast<size_t>(in.gcount()) > NetcamCatalogue::kMaxFileSize) {
    return "The camera models file is larger than 8 MB.";
  }
  // Shrinks the buffer to the bytes actually read, dropping the unused zero bytes.
  content.resize(static_cast<size_t>(in.gcount()));
  // Read by every member's panel and service; written whole by the one who installs.
  FileAccess access;
  access.mode = NewFileMode(0644);
  std::string error;
  return ReplaceFileContent(CameraModelsPath(), content, access, error) ? std::string() : error;
}

}  // namespace orvane
