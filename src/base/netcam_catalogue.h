#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The catalogue of network camera models (orvane_netcams.xml): one row per picture path of a model
// (<urls> with <jpg> and <mjpg>) and one per RTSP stream a model's maker documents (<rtsp> with a
// <main> path and an optional <sub> path for the smaller stream). Readers that know only <urls>
// skip <rtsp>. Rows whose manufacturer is "<Generic>" apply to every manufacturer.
class NetcamCatalogue {
 public:
  static constexpr std::string_view kGeneric = "<Generic>";
  // A catalogue is a few hundred kilobytes; anything far beyond is not one.
  static constexpr size_t kMaxFileSize = 8 * 1024 * 1024;

  enum class Kind { kPicture, kRtsp };
  struct Row {
    std::string manufacturer;
    std::string model;
    std::string path;  // a picture path, or the main stream's path
    Kind kind = Kind::kPicture;
    std::string subPath;  // the sub-stream's path of an RTSP row; empty when none is documented
  };

  // Appends the rows of a catalogue text. Returns an error text (empty on success) when the text
  // is too large, not XML, or holds no model with a picture or stream path; nothing is appended
  // then.
  std::string Parse(std::string_view xml);
  // Reads a catalogue file; a missing file gives an empty catalogue and no error.
  std::string Load(const std::string& path);

  const std::vector<Row>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }

  // The manufacturers other than "<Generic>", sorted, without duplicates (ignoring case).
  std::vector<std::string> Manufacturers() const;
  // The models of a manufacturer, sorted, without duplicates; all models when it has none.
  std::vector<std::string> Models(std::string_view manufacturer) const;
  // The picture paths to try for a camera, most common first; empty arguments mean unknown.
  std::vector<std::string> CandidatePaths(std::string_view manufacturer,
                                          std::string_view model) const;
  // The same ranking over the main stream paths, for an rtsp:// camera.
  std::vector<std::string> RtspCandidatePaths(std::string_view manufacturer,
                                              std::string_view model) const;
  // The sub-stream documented beside a main stream path for the camera: the one most rows of the
  // selection give with that main path; empty when none does.
  std::string RtspSubPath(std::string_view manufacturer, std::string_view model,
                          std::string_view mainPath) const;

 private:
  std::vector<std::string> Ranked(Kind kind, std::string_view manufacturer,
                                  std::string_view model) const;

  std::vector<Row> rows_;
};

// A picture address template reduced to a path: "{...}" groups and a leading "/" removed, trimmed.
std::string NetcamTemplatePath(std::string_view address);

// The catalogue file to read: the data folder's copy, else the one shipped in the program folder.
std::string NetcamCataloguePath();
// Copies the shipped catalogue into the data folder when the data folder has none. Returns an
// error text, empty on success or when nothing was to be done.
std::string InstallNetcamCatalogue();
// Replaces the data folder's catalogue with a copy of the file `from` in one step (a reader sees
// the old or the new one; whatever stands at its name, a link included, is replaced, never written
// through). Returns an error text, empty on success.
std::string InstallNetcamCatalogueFrom(const std::string& from);

}  // namespace orvane
