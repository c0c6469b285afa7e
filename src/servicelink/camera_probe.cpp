/*
 * Fetches camera pictures over HTTP with libcurl and classifies each attempt with a camera test
 * result code. Fetch runs one curl transfer whose header, body and progress callbacks share a
 * Transfer record: OnHeader follows the content type and spots a multipart stream, OnBody buffers
 * the body or cuts JPEG pictures out of the stream, and OnProgress enforces cancellation and a
 * stall limit. Classify then turns curl's result and the Transfer flags into a CameraFetch.
 * DecodeCameraPicture scales a JPEG into the fixed-size BGR preview, and RunCameraTest tries the
 * base address and then each path, stopping at the first decodable picture.
 */
#include "camera_probe.h"

#include <curl/curl.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cerrno>

#include "base/https_setup.h"
#include "base/proxy_settings.h"
#include "servicelink/camera_test_reply.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;

// A picture whose header gives a larger side is refused before its width*height*3 buffer is
// allocated; 8192 by 8192 already needs 201,326,592 bytes.
constexpr int kMaxPictureSide = 8192;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is lowered, so the prefix must be given in lower case.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool LooksLikeJpeg(std::string_view data) {
  // The JPEG start-of-image marker FF D8 followed by the FF of the next marker.
  return data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
         static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF;
}

// One transfer: the body as a whole (snapshot) or split into the JPEG pictures of a stream.
struct Transfer {
  // These point into Fetch's arguments and locals and are used only during curl_easy_perform.
  const CameraFetchLimits* limits = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  const std::function<bool(std::string_view)>* onPicture =
      nullptr;  // null: keep the first picture only
  size_t headerBytes = 0;
  bool headersTooLong = false;
  bool tooLarge = false;
  bool stopped = false;  // we ended the transfer on purpose
  bool stream = false;
  std::string contentType;
  std::string buffer;
  std::string firstPicture;
  int pictures = 0;
  // The stall clock starts when the Transfer is made, just before the transfer, and is reset by
  // each whole picture.
  Clock::time_point lastPicture = Clock::now();
  bool stalled = false;

  // Splits complete JPEG pictures (start to end marker) off the front of a stream buffer. Bytes
  // before a start marker (boundaries, part headers) are dropped.
  bool TakePictures() {
    // Each turn takes one picture off the buffer; true keeps the transfer going, false makes
    // OnBody abort it.
    while (true) {
      size_t start = 0;
      // Every 0xFF is tested as the possible first byte of the three-byte start marker.
      while ((start = buffer.find('\xFF', start)) != std::string::npos) {
        if (LooksLikeJpeg(std::string_view(buffer).substr(start))) break;
        ++start;
      }
      if (start == std::string::npos) {
        // Keep a possible start marker cut at the end.
        buffer.erase(0, buffer.size() > 2 ? buffer.size() - 2 : 0);
        return true;
      }
      buffer.erase(0, start);
      // The search for the FF D9 end marker starts past the two-byte start marker.
      const size_t end = buffer.find("\xFF\xD9", 2);
      if (end == std::string::npos) {
        // An unfinished picture may grow up to maxPicture; beyond that the stream is given up.
        if (buffer.size() > limits->maxPicture) {
          tooLarge = true;
          return false;
        }
        return true;
      }
      // The view points into buffer and is valid only until the erase below, so the callback must
      // copy what it keeps.
      const std::string_view picture(buffer.data(), end + 2);
      ++pictures;
      lastPicture = Clock::now();
      bool more = true;
      if (onPicture) {
        more = (*onPicture)(picture);
      } else {
        firstPicture = std::string(picture);
        more = false;
      }
      buffer.erase(0, end + 2);
      if (!more) {
        // Marks the abort as our own, so Fetch treats curl's write error as success.
        stopped = true;
        return false;
      }
    }
  }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  t->headerBytes += bytes;
  // Returning anything other than the byte count makes libcurl abort the transfer.
  if (t->headerBytes > t->limits->maxHeaders) {
    t->headersTooLong = true;
    return 0;
  }
  const std::string_view line(data, bytes);
  if (StartsWithNoCase(line, "http/")) {
    // The count restarts at each status line, so the header limit holds per response, and the type
    // of an earlier 401 or redirect response is dropped.
    t->headerBytes = bytes;  // a new response (after a login challenge or a redirect)
    t->contentType.clear();
  } else if (StartsWithNoCase(line, "content-type:")) {
    // 13 is the length of "content-type:".
    std::string_view value = line.substr(13);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
    t->contentType = std::string(value);
    t->stream = StartsWithNoCase(value, "multipart/");
  }
  return bytes;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  t->buffer.append(data, bytes);
  // A stream is cut into pictures as it arrives; a snapshot is buffered whole, up to maxPicture.
  if (t->stream) return t->TakePictures() ? bytes : 0;
  if (t->buffer.size() > t->limits->maxPicture) {
    t->tooLarge = true;
    return 0;
  }
  return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // A non-zero return aborts the transfer.
  if (t->cancel->load()) return 1;
  // A picture (of a stream, or a whole snapshot) is due within the connect and transfer times; a
  // camera that trickles bytes without finishing one is given up like a silent one.
  if (Clock::now() - t->lastPicture > t->limits->connect + t->limits->transfer) {
    t->stalled = true;
    return 1;
  }
  return 0;
}

// Our own flags are checked before curl's code, because the aborts they cause show up in curl only
// as generic errors.
void Classify(CURLcode result, CURL* curl, const Transfer& t, bool viaProxy,
              const CameraLogin& login, const std::atomic<bool>& cancel, CameraFetch& fetch) {
  using namespace camera_test;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetch.status);
  long osError = 0;
  curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
  curl_off_t connectTime = 0;
  curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectTime);
  // Every result but a host resolve failure counts as resolved, a proxy resolve failure included.
  fetch.resolved = result != CURLE_COULDNT_RESOLVE_HOST;
  // Either a connect time was measured or an HTTP status came.
  fetch.connected = connectTime > 0 || fetch.status > 0;
  fetch.contentType = t.contentType;
  fetch.stream = t.stream;
  const std::string picture = t.stream ? t.firstPicture : t.buffer;
  // A snapshot counts as a picture only when its transfer completed.
  const bool gotPicture = t.stream ? t.pictures > 0 : result == CURLE_OK;

  if (cancel.load()) {
    fetch.code = kCancelled;
    fetch.error = "cancelled";
  } else if (t.headersTooLong) {
    fetch.code = kNoPicture;
    fetch.error =
        "the response headers are longer than " + std::to_string(t.limits->maxHeaders) + " bytes";
  } else if (t.tooLarge) {
    fetch.code = kBrokenImage;
    fetch.error =
        t.stream ? "no picture ends within " + std::to_string(t.limits->maxPicture) +
                       " bytes of the stream"
                 : "the picture is larger than " + std::to_string(t.limits->maxPicture) + " bytes";
  } else if (t.stalled) {
    fetch.code = kTimeout;
    fetch.error = "no whole picture came in time";
  } else if (result == CURLE_COULDNT_RESOLVE_HOST) {
    fetch.code = kNoSuchAddress;
    fetch.error = "no such host";
  } else if (result == CURLE_COULDNT_RESOLVE_PROXY) {
    fetch.code = kNoRoute;
    fetch.error = "the proxy's name does not resolve";
  } else if (result == CURLE_COULDNT_CONNECT) {
    // Through a proxy, a failed connection is a proxy problem, so it is reported as no route.
    const bool noRoute = viaProxy || osError == EHOSTUNREACH || osError == ENETUNREACH;
    fetch.code = noRoute ? kNoRoute : kNoSuchAddress;
    fetch.error = viaProxy  ? "the proxy cannot be reached"
                  : noRoute ? "no route to the camera"
                            : "connection refused";
  } else if (result == CURLE_OPERATION_TIMEDOUT) {
    fetch.code = kTimeout;
    fetch.error = "no answer in time";
  } else if (fetch.status == 407) {
    fetch.code = kProxyAuth;
    fetch.error = "the proxy asks for a login (HTTP 407)";
  } else if (fetch.status == 401) {
    fetch.code = kAuthNeeded;
    fetch.error = login.use ? "the login was refused (HTTP 401)" : "the camera asks for a login";
  } else if (fetch.status >= 300 || (fetch.status == 0 && !gotPicture)) {
    fetch.code = kNoPicture;
    fetch.error = fetch.status ? "HTTP " + std::to_string(fetch.status)
                               : std::string("no answer: ") + curl_easy_strerror(result);
  } else if (!t.stream && !LooksLikeJpeg(picture)) {
    // A completed snapshot that is not a JPEG, such as a web page, is the wrong address; one that
    // broke off is a broken image.
    fetch.code = result == CURLE_OK ? kNoPicture : kBrokenImage;
    fetch.error =
        result == CURLE_OK
            ? "not a picture (" + (t.contentType.empty() ? "no type" : t.contentType) + ")"
            : std::string("the transfer broke off: ") + curl_easy_strerror(result);
  } else if (!gotPicture && t.stream) {
    fetch.code = kNoPicture;
    fetch.error = "the stream ended without a picture";
  } else if (!DecodeCameraPicture(picture, fetch.bgr, fetch.width, fetch.height)) {
    fetch.code = kBrokenImage;
    fetch.error = result == CURLE_OK
                      ? "the picture does not decode"
                      : std::string("the picture broke off: ") + curl_easy_strerror(result);
  } else {
    fetch.code = kOk;
    fetch.picture = picture;
    // A login counts as accepted only when a picture decoded.
    fetch.authenticated = login.use;
  }
}

// The shared routine of both fetch functions: a null onPicture keeps just the first picture, a
// callback gets every picture.
CameraFetch Fetch(const std::string& url, const CameraLogin& login, const CameraFetchLimits& limits,
                  const std::atomic<bool>& cancel,
                  const std::function<bool(std::string_view)>* onPicture) {
  CameraFetch fetch;
  fetch.url = url;
  CURL* curl = curl_easy_init();
  if (!curl) {
    fetch.error = "cannot start a transfer";
    return fetch;
  }
  Transfer t;
  t.limits = &limits;
  t.cancel = &cancel;
  t.onPicture = onPicture;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Only http and https are allowed, for redirects too.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  // Keeps libcurl from using signals for its timeouts, which matters when transfers run on worker
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  // A stream runs as long as pictures keep coming; a snapshot has its whole transfer bounded.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // The transfer aborts below 1 byte per second for this many seconds: 5000 ms gives 5 s, and
  // anything under 1000 ms is raised to 1 s.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   std::max<long>(1, static_cast<long>(limits.transfer.count() / 1000)));
  // Only single-picture fetches get a whole-transfer timeout; a streamed transfer is bounded by
  // the low-speed and stall checks instead.
  if (!onPicture) {
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>((limits.connect + limits.transfer).count()));
  }
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  // The progress callback runs only with progress switched on.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  if (login.use) {
    // libcurl picks Basic or Digest from the camera's challenge.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    curl_easy_setopt(curl, CURLOPT_USERNAME, login.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, login.password.c_str());
  }
  // The proxy settings are read again at each fetch.
  const bool viaProxy = ApplyProxy(curl, ReadProxySettings());
  const CURLcode result = curl_easy_perform(curl);
  // A stream (or a snapshot handed on) that we stopped ourselves after a picture counts as done.
  const CURLcode effective =
      t.stopped || (onPicture && t.pictures > 0 && result == CURLE_WRITE_ERROR) ? CURLE_OK : result;
  // When a stream was asked for but the address answered with one snapshot, the body becomes the
  // first picture.
  if (onPicture && !t.stream && effective == CURLE_OK && LooksLikeJpeg(t.buffer)) {
    t.firstPicture = t.buffer;
  }
  Classify(effective, curl, t, viaProxy, login, cancel, fetch);
  // A snapshot reaches onPicture once, and only after it decoded.
  if (onPicture && !t.stream && fetch.code == camera_test::kOk) (*onPicture)(fetch.picture);
  // A stream that delivered pictures counts as OK even if it ended with an error or its first
  // picture failed to decode, unless it was cancelled, stalled or too large.
  if (onPicture && t.stream && t.pictures > 0 && fetch.code != camera_test::kCancelled &&
      !t.stalled && !t.tooLarge) {
    fetch.code = camera_test::kOk;
  }
  curl_easy_cleanup(curl);
  return fetch;
}

}  // namespace

CameraFetch FetchCameraPicture(const std::string& url, const CameraLogin& login,
                               const CameraFetchLimits& limits, const std::atomic<bool>& cancel) {
  return Fetch(url, login, limits, cancel, nullptr);
}

CameraFetch StreamCameraPictures(const std::string& url, const CameraLogin& login,
                                 const CameraFetchLimits& limits, const std::atomic<bool>& cancel,
                                 const std::function<bool(std::string_view jpeg)>& onPicture) {
  return Fetch(url, login, limits, cancel, &onPicture);
}

bool DecodeCameraPicture(std::string_view jpeg, std::string& bgr, int& width, int& height) {
  // A new decoder is made and destroyed for each call.
  tjhandle decoder = tjInitDecompress();
  if (!decoder) return false;
  auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  const auto size = static_cast<unsigned long>(jpeg.size());
  int subsampling = 0, colorspace = 0;
  bool ok =
      tjDecompressHeader3(decoder, data, size, &width, &height, &subsampling, &colorspace) == 0 &&
      width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
  std::string full;
  if (ok) {
    // Three bytes per pixel.
    full.resize(static_cast<size_t>(width) * height * 3);
    // A warning (a picture cut short) fails too: such a picture is broken.
    ok = tjDecompress2(decoder, data, size, reinterpret_cast<unsigned char*>(full.data()), width, 0,
                       height, TJPF_BGR, 0) == 0;
  }
  tjDestroy(decoder);
  if (!ok) return false;
  using camera_test::kPictureHeight;
  using camera_test::kPictureWidth;
  bgr.resize(camera_test::kPictureBytes);
  for (int y = 0; y < kPictureHeight; ++y) {
    // Nearest-pixel scaling: when the picture is twice the preview's width, each preview column
    // reads every second source column.
    const size_t sy = static_cast<size_t>(y) * height / kPictureHeight;
    for (int x = 0; x < kPictureWidth; ++x) {
      const size_t sx = static_cast<size_t>(x) * width / kPictureWidth;
      std::copy_n(full.data() + (sy * width + sx) * 3, 3,
                  bgr.data() + (static_cast<size_t>(y) * kPictureWidth + x) * 3);
    }
  }
  return true;
}

std::vector<std::string> CameraTestUrls(std::string_view base,
                                        const std::vector<std::string>& paths) {
  std::string root(base);
  if (root.find("://") == std::string::npos) root = "http://" + root;
  std::vector<std::string> urls{root};
  while (!root.empty() && root.back() == '/') root.pop_back();
  for (const std::string& path : paths) urls.push_back(root + "/" + path);
  return urls;
}

CameraTestOutcome RunCameraTest(std::string_view base, const std::vector<std::string>& paths,
                                const CameraLogin& login, const CameraFetchLimits& limits,
                                const std::atomic<bool>& cancel,
                                const std::function<void(int permille)>& progress) {
  using namespace camera_test;
  CameraTestOutcome outcome;
  const std::vector<std::string> urls = CameraTestUrls(base, paths);
  // Among answers from the camera, the one that says most about what to change.
  auto rank = [](int code) {
    switch (code) {
      case kBrokenImage:
        return 3;
      case kAuthNeeded:
        return 2;
      case kNoPicture:
        return 1;
      default:
        return 0;
    }
  };
  for (size_t i = 0; i < urls.size(); ++i) {
    // Reported before each fetch: with 3 addresses, 0, 333 and 666.
    if (progress) progress(static_cast<int>(i * 1000 / urls.size()));
    CameraFetch fetch = FetchCameraPicture(urls[i], login, limits, cancel);
    const int code = fetch.code;
    // The picture is copied before the fetch is moved into the list.
    std::string bgr = fetch.bgr;
    outcome.fetches.push_back(std::move(fetch));
    if (code == kOk) {
      outcome.code = i == 0 ? kOk : kOkWithPath;
      // paths[i - 1], because urls[0] is the base address.
      outcome.text = i == 0 ? std::string() : paths[i - 1];
      outcome.bgr = std::move(bgr);
      return outcome;
    }
    if (rank(code) == 0) {  // the camera cannot be reached at all, or the test was cancelled
      outcome.code = code;
      return outcome;
    }
    // The first failure replaces the initial -1; later ones replace it only when they rank higher,
    // so ties keep the earliest.
    if (outcome.code < 0 || rank(code) > rank(outcome.code)) outcome.code = code;
  }
  return outcome;
}

}  // namespace orvane
