#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Fetching pictures from a network camera over HTTP: one JPEG snapshot, or the pictures of an
// MJPEG stream (multipart/x-mixed-replace) as they come. Basic and Digest login, bounded connect,
// transfer and header sizes, and the HTTP proxy of [Gate] when it is switched on (read at every
// fetch).
struct CameraLogin {
  bool use = false;
  std::string user;
  std::string password;
};

struct CameraFetchLimits {
  std::chrono::milliseconds connect{3000};
  // Whole transfer of a snapshot; for a stream, the longest wait for its next picture.
  std::chrono::milliseconds transfer{5000};
  size_t maxPicture = 4 * 1024 * 1024;
  size_t maxHeaders = 64 * 1024;
};

// What one fetch found, layer by layer.
struct CameraFetch {
  std::string url;
  bool resolved = false;   // the host name was resolved (or was an address)
  bool connected = false;  // a TCP connection was made
  long status = 0;         // HTTP status, 0 when none came
  std::string contentType;
  bool stream = false;         // multipart/x-mixed-replace
  bool authenticated = false;  // a login was sent and accepted
  std::string picture;         // the JPEG, when one came whole
  int width = 0, height = 0;   // of the decoded picture
  std::string bgr;             // 320 x 240 blue-green-red, top row first, when decoded
  int code = -1;               // result code of the camera test (0 = picture decoded)
  std::string error;           // what went wrong, for people
};

// Fetches the first picture at `url` (a snapshot, or the first picture of a stream) and classifies
// the outcome with a camera test result code. `cancel` aborts the transfer.
CameraFetch FetchCameraPicture(const std::string& url, const CameraLogin& login,
                               const CameraFetchLimits& limits, const std::atomic<bool>& cancel);

// Reads an MJPEG stream or, for a snapshot address, fetches one picture. `onPicture` gets every
// JPEG and returns false to stop. Returns the outcome of the connection as FetchCameraPicture does
// (code 0 after at least one picture).
CameraFetch StreamCameraPictures(const std::string& url, const CameraLogin& login,
                                 const CameraFetchLimits& limits, const std::atomic<bool>& cancel,
                                 const std::function<bool(std::string_view jpeg)>& onPicture);

// A JPEG scaled (nearest pixel) to 320 x 240 as blue, green, red bytes; false when it does not
// decode. The picture's own size is given back.
bool DecodeCameraPicture(std::string_view jpeg, std::string& bgr, int& width, int& height);

// The addresses a camera test tries: the base address, then base + "/" + each path.
std::vector<std::string> CameraTestUrls(std::string_view base,
                                        const std::vector<std::string>& paths);

// The camera test over a list of addresses: the first address that gives a decodable picture ends
// it with code 0 (the base address) or 300 (a path; the text is that path). A failure to reach the
// camera at all ends it at once; otherwise the most telling failure is the result.
struct CameraTestOutcome {
  int code = -1;
  std::string text;  // for 300: the path that worked
  std::string bgr;   // the picture, when one was found
  std::vector<CameraFetch> fetches;
};
CameraTestOutcome RunCameraTest(std::string_view base, const std::vector<std::string>& paths,
                                const CameraLogin& login, const CameraFetchLimits& limits,
                                const std::atomic<bool>& cancel,
                                const std::function<void(int permille)>& progress);

}  // namespace orvane
