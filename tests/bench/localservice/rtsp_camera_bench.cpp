// RTSP cameras in the real service against the RTSP test camera: the share of one core the
// service uses while it records four and sixteen streams as they arrive and while it also serves
// four sub-streams to the quad view and to motion detection; how closely the minute files hold
// the bytes the cameras sent; and how long a new picture takes from the camera to the panel.
//
// The test camera's streams are 1280x720 (sub-streams 320x240) at 15 pictures/s. Its scene, a
// ball over a plain background, would need about a tenth of the 1500 kbit/s the main stream is
// set to; with --cbr the encoder pads every stream with filler data up to its bitrate, so that
// the service carries and records the bytes of a real camera. Every camera of a benchmark is a
// connection to the same mount of one test camera: they receive the same pictures.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ip_camera_record.h"
#include "base/settings.h"
#include "base/stored_secret.h"
#include "service_settings.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/service_session.h"
#include "support/bench_target.h"
#include "support/loopback_socket.h"
#include "support/rtsp_camera_double.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/tile_decoder.h"
#include "support/wait_for.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::BenchTarget;
using Steady = std::chrono::steady_clock;

// How long the service's share of a core is measured: long enough to be steady.
constexpr auto kMeasured = 30s;
// The panel asks for a live picture this often.
constexpr auto kPicturePeriod = 200ms;
// The scene's own background, and the one the latency benchmark switches to and back from.
constexpr uint32_t kSceneBackground = 0xff204060;
constexpr uint32_t kRed = 0xffc02020;

// A moment of the monotonic clock in seconds, as the test camera reports its moments.
double Seconds(Steady::time_point at) {
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

// Mean red minus mean blue of red-green-blue pixels.
int Redness(const std::vector<uint8_t>& rgb) {
  long red = 0, blue = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    red += rgb[i];
    blue += rgb[i + 2];
  }
  return rgb.empty() ? 0 : static_cast<int>((red - blue) / static_cast<long>(rgb.size() / 3));
}

// Whether a decoded tile shows the scene with this background: bluish or red. The grey picture of
// a camera without a signal is neither.
bool Shows(const test::PictureReader::Tile& tile, uint32_t background) {
  if (!tile.decoded) return false;
  return background == kRed ? Redness(tile.rgb) > 60 : Redness(tile.rgb) < -20;
}

// The stream tracks of the minute files in a folder, by slot: pictures and bytes as stored.
struct Track {
  int pictures = 0;
  uint64_t bytes = 0;
};
std::map<int, Track> RecordedTracks(const fs::path& folder) {
  std::map<int, Track> tracks;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".mkv") continue;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, entry.path().c_str(), nullptr, nullptr) != 0) continue;
    std::vector<int> slotOf(format->nb_streams, 0);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVDictionaryEntry* slot = av_dict_get(format->streams[i]->metadata, "SLOT", nullptr, 0);
      if (format->streams[i]->codecpar->codec_id == AV_CODEC_ID_H264 && slot) {
        slotOf[i] = std::atoi(slot->value);
      }
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
      const int slot = slotOf[static_cast<size_t>(packet->stream_index)];
      if (slot > 0) {
        ++tracks[slot].pictures;
        tracks[slot].bytes += static_cast<uint64_t>(packet->size);
      }
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
  }
  return tracks;
}

// The service with network cameras that all stream the test camera's main stream (and, with
// sub-streams, its sub-stream), no simulated cameras.
class Rig {
 public:
  Rig() { InitFolders(); }

  // Empty when the camera, the service and the session started; else what failed.
  std::string Start(int cameras, bool subStreams, std::vector<std::string> cameraArguments = {}) {
    if (!test::RtspCameraDouble::Available()) return test::RtspCameraDouble::kMissing;
    cameraArguments.insert(cameraArguments.end(), {"--cbr", "--report", report.path()});
    try {
      camera = std::make_unique<test::RtspCameraDouble>(cameraArguments);
    } catch (const std::exception& e) {
      return std::string("the test camera did not start: ") + e.what();
    }
    WriteSetting(svc::kSimulatedCameras, 0);
    WriteSetting(cfg::kIpCameraCount, cameras);
    for (int k = 1; k <= cameras; ++k) {
      IpCameraRecord record;
      record.name = NetworkCameraName(k);
      record.address = camera->base();
      record.addressList = std::string("?").append(camera->base()).append("^stream1");
      WriteSetting(cfg::kIpCameras, record.name, EncodeStoredSecret(IpCameraRecordText(record)));
      if (subStreams) {
        WriteSetting(cfg::CameraSection(record.name), cfg::kCameraSubStream, "stream2");
      }
    }
    service = std::make_unique<test::ServiceProcess>(test::FreePort());
    session = std::make_unique<ServiceSession>(service->port());
    if (!service->listening() || !session->Open()) return "the service did not start";
    // Every camera's main stream (and sub-stream) delivers.
    const bool streaming = test::WaitFor(
        [&] {
          const std::string log = Log();
          for (int k = 1; k <= cameras; ++k) {
            const std::string name = NetworkCameraName(k);
            if (log.find(name + ": H.264 ") == std::string::npos) return false;
            if (subStreams && log.find(name + ": sub-stream delivers") == std::string::npos) {
              return false;
            }
          }
          return true;
        },
        60s);
    return streaming ? std::string() : "the cameras did not stream";
  }

  std::string Log() const { return env.appdata().read("Orvane/Orvane/orvane_server.log"); }
  fs::path Recordings() const { return env.dataFolder() / "Recordings"; }
  double Cpu() const { return service->CpuSeconds(); }

  bool Command(const std::string& command) {
    std::string reply;
    uint8_t type = 0;
    return session->Execute(command, reply, type);
  }

  // One whole live picture, decoded as the panel does; `first` starts the view.
  bool Picture(test::PictureReader& reader, const std::string& first = {}) {
    std::string reply;
    uint8_t type = first.empty() ? kRequestPicture : kRequestCommand;
    if (!session->Execute(first, reply, type)) return false;
    reader.Read(reply);
    while (type == kReplyPicturePart) {
      type = kRequestCommand;
      if (!session->Execute("", reply, type)) return false;
      reader.Read(reply);
    }
    return type == kReplyPictureLast && reader.faults == 0;
  }

  // Stops recording and waits until every minute file is finished (the service logs each).
  bool StopRecording() {
    if (!Command(ManualRecording(false))) return false;
    return test::WaitFor([&] {
      const std::string log = Log();
      std::error_code error;
      int files = 0;
      for (const auto& entry : fs::directory_iterator(Recordings(), error)) {
        if (entry.path().extension() != ".mkv") continue;
        ++files;
        if (log.find("into " + entry.path().string()) == std::string::npos) return false;
      }
      return files > 0;
    });
  }

  test::IsolatedEnvironment env;
  test::RtspCameraReport report{(env.appdata().path() / "camera_report.txt").string()};
  std::unique_ptr<test::RtspCameraDouble> camera;
  std::unique_ptr<test::ServiceProcess> service;
  std::unique_ptr<ServiceSession> session;
};

// Recording runs until both have passed: the measuring time, and a few seconds into a new minute,
// so that the streams move over from one minute file to the next at least once.
void RecordUntilPastAMinute(Steady::time_point started) {
  const auto minute = std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now());
  std::this_thread::sleep_until(started + kMeasured);
  const auto next = minute + 1min + 5s;
  if (std::chrono::system_clock::now() < next) std::this_thread::sleep_until(next);
}

// Four cameras recorded, nobody watching: the service's share of one core, and the bytes of the
// stream tracks in the minute files against the RTP payload bytes the camera sent for the same
// pictures. Those pictures are found by counting: recording starts with the pictures since the
// camera's latest key frame, so the window opens at a key frame chosen by starting to record half
// a second after it (well before the next, two seconds on), and holds as many pictures as each
// track; that the last of them left the camera just before recording stopped shows that none was
// lost on the way. Per picture the two counts differ only in framing: the RTP fragment headers of
// the payload against the four-byte length before each unit in the file, about 0.1 %.
void BM_RtspFourCamerasRecorded(benchmark::State& bench) {
  Rig rig;
  if (const std::string error = rig.Start(4, false); !error.empty()) {
    return bench.SkipWithError(error.c_str());
  }
  const double streaming = Seconds(Steady::now());
  size_t first = 0;  // of the window, in the camera's report
  const bool keyFrame = test::WaitFor([&] {
    rig.report.Read();
    const auto& sent = rig.report.sent;
    int after = 0;
    for (size_t i = sent.size(); i-- > 0;) {
      if (sent[i].mount != "/stream1") continue;
      if (sent[i].key) {
        first = i;
        return sent[i].seconds > streaming && after >= 7;
      }
      ++after;
    }
    return false;
  });
  if (!keyFrame) return bench.SkipWithError("the camera sent no key frame");
  if (Seconds(Steady::now()) - rig.report.sent[first].seconds > 1.5) {
    return bench.SkipWithError("too late after the key frame to know where recording starts");
  }
  double cpu = 0, wall = 0, stopped = 0;
  for (auto _ : bench) {
    const double cpuBefore = rig.Cpu();
    const auto start = Steady::now();
    if (!rig.Command(ManualRecording(true))) return bench.SkipWithError("PV failed");
    RecordUntilPastAMinute(start);
    cpu = rig.Cpu() - cpuBefore;
    wall = std::chrono::duration<double>(Steady::now() - start).count();
    stopped = Seconds(Steady::now());
    if (!rig.StopRecording()) return bench.SkipWithError("the minute files were not finished");
  }
  rig.report.Read();
  std::vector<const test::RtspCameraReport::Sent*> pictures;
  for (size_t i = first; i < rig.report.sent.size(); ++i) {
    if (rig.report.sent[i].mount == "/stream1") pictures.push_back(&rig.report.sent[i]);
  }
  const std::map<int, Track> tracks = RecordedTracks(rig.Recordings());
  if (tracks.size() != 4) return bench.SkipWithError("not four tracks in the minute files");
  double worst = 0;
  uint64_t recordedBytes = 0;
  for (const auto& [slot, track] : tracks) {
    const size_t count = static_cast<size_t>(track.pictures);
    if (count == 0 || count > pictures.size()) return bench.SkipWithError("pictures unaccounted");
    const double last = pictures[count - 1]->seconds;
    if (last < stopped - 0.5 || last > stopped + 0.1) {
      return bench.SkipWithError("the tracks' pictures are not those the camera sent");
    }
    uint64_t sent = 0;
    for (size_t i = 0; i < count; ++i) sent += pictures[i]->bytes;
    const double difference = static_cast<double>(track.bytes) - static_cast<double>(sent);
    worst = std::max(worst, std::abs(difference) / static_cast<double>(sent) * 100);
    recordedBytes += track.bytes;
  }
  const double recordedSeconds =
      pictures[static_cast<size_t>(tracks.begin()->second.pictures) - 1]->seconds -
      pictures.front()->seconds;
  bench.counters["service_core_percent"] = 100 * cpu / wall;
  bench.counters["bytes_difference_percent"] = worst;
  bench.counters["recorded_s"] = recordedSeconds;
  bench.counters["stream_kbit_per_s"] =
      static_cast<double>(recordedBytes) / 4 * 8 / 1000 / recordedSeconds;
}
BENCHMARK(BM_RtspFourCamerasRecorded)->Iterations(1)->Unit(benchmark::kSecond);
const BenchTarget kFourRecorded("BM_RtspFourCamerasRecorded/iterations:1", "service_core_percent",
                                "< 1 %", "service CPU: 4 RTSP cameras 720p 15/s recorded, no view");
const BenchTarget kFourBytes("BM_RtspFourCamerasRecorded/iterations:1", "bytes_difference_percent",
                             "< 2 %", "minute files against the bytes sent, worst of 4 cameras");

// The same four cameras recorded, and their sub-streams shown in the quad view (one picture every
// 200 ms, as the panel asks) and watched by motion detection.
void BM_RtspFourCamerasQuadViewAndMotion(benchmark::State& bench) {
  Rig rig;
  for (int k = 1; k <= 4; ++k) {
    WriteSetting(cfg::MotionsSection(NetworkCameraName(k)), cfg::kMotionIgnore, false);
  }
  if (const std::string error = rig.Start(4, true); !error.empty()) {
    return bench.SkipWithError(error.c_str());
  }
  std::string start = StartLive(0);
  const bool showing = test::WaitFor([&] {
    test::PictureReader quad;
    if (!rig.Picture(quad, start)) return false;
    start.clear();
    return quad.tiles.size() == 4 && std::all_of(quad.tiles.begin(), quad.tiles.end(), [](auto& t) {
             return Shows(t, kSceneBackground);
           });
  });
  if (!showing) return bench.SkipWithError("the quad view does not show the cameras");
  std::string status;
  uint8_t type = 0;
  if (!rig.session->Execute(StatusRequest(), status, type) ||
      status.size() < 3u + kStatusFlagCount || status[3 + kFlagMotionDetection] != '1') {
    return bench.SkipWithError("motion detection is not on");
  }
  if (!rig.Command(ManualRecording(true))) return bench.SkipWithError("PV failed");
  double cpu = 0, wall = 0;
  for (auto _ : bench) {
    const double cpuBefore = rig.Cpu();
    const auto begin = Steady::now();
    for (auto due = begin; due < begin + kMeasured; due += kPicturePeriod) {
      std::this_thread::sleep_until(due);
      test::PictureReader quad;
      if (!rig.Picture(quad)) return bench.SkipWithError("a picture failed");
    }
    cpu = rig.Cpu() - cpuBefore;
    wall = std::chrono::duration<double>(Steady::now() - begin).count();
  }
  rig.StopRecording();
  bench.counters["service_core_percent"] = 100 * cpu / wall;
}
BENCHMARK(BM_RtspFourCamerasQuadViewAndMotion)->Iterations(1)->Unit(benchmark::kSecond);
const BenchTarget kFourViewed("BM_RtspFourCamerasQuadViewAndMotion/iterations:1",
                              "service_core_percent", "< 6 %",
                              "service CPU: the 4 recorded, sub-streams to quad view and motion");

// Sixteen cameras streaming with recording on. The service reads every camera's stream; the
// recorder writes the cameras in the four preview slots (the others' packets are kept from their
// latest key frame, ready for when one is moved into a slot), which cameras_recorded shows.
void BM_RtspSixteenCamerasRecorded(benchmark::State& bench) {
  Rig rig;
  if (const std::string error = rig.Start(16, false); !error.empty()) {
    return bench.SkipWithError(error.c_str());
  }
  double cpu = 0, wall = 0;
  for (auto _ : bench) {
    const double cpuBefore = rig.Cpu();
    const auto start = Steady::now();
    if (!rig.Command(ManualRecording(true))) return bench.SkipWithError("PV failed");
    std::this_thread::sleep_until(start + kMeasured);
    cpu = rig.Cpu() - cpuBefore;
    wall = std::chrono::duration<double>(Steady::now() - start).count();
  }
  if (!rig.StopRecording()) return bench.SkipWithError("the minute files were not finished");
  bench.counters["service_core_percent"] = 100 * cpu / wall;
  bench.counters["cameras_recorded"] = static_cast<double>(RecordedTracks(rig.Recordings()).size());
}
BENCHMARK(BM_RtspSixteenCamerasRecorded)->Iterations(1)->Unit(benchmark::kSecond);
const BenchTarget kSixteen("BM_RtspSixteenCamerasRecorded/iterations:1", "service_core_percent",
                           "< 4 %",
                           "service CPU: 16 RTSP cameras streaming, the 4 in slots recorded");

// From the moment the first picture of a new scene leaves the camera (the first of its two streams
// to send it) to the moment the one-camera live view, asked for every 200 ms and decoded as the
// panel does, shows it. The camera switches between its own background and red, each time at a
// random moment between two requests: a camera's pictures fall anywhere between a panel's requests.
void BM_RtspLiveLatency(benchmark::State& bench) {
  Rig rig;
  if (const std::string error = rig.Start(1, true); !error.empty()) {
    return bench.SkipWithError(error.c_str());
  }
  std::string start = StartLive(1);
  const bool showing = test::WaitFor([&] {
    test::PictureReader single;
    if (!rig.Picture(single, start)) return false;
    start.clear();
    return single.tiles.size() == 1 && Shows(single.tiles[0], kSceneBackground);
  });
  if (!showing) return bench.SkipWithError("the live view does not show the camera");
  std::mt19937 random(27);
  std::uniform_int_distribution<int> phase(0, 199);
  std::vector<double> latencies;
  for (auto _ : bench) {
    auto due = Steady::now() + kPicturePeriod;  // of the next request
    for (int change = 0; change < 20; ++change) {
      const uint32_t background = change % 2 == 0 ? kRed : kSceneBackground;
      std::this_thread::sleep_until(due - kPicturePeriod +
                                    std::chrono::milliseconds(phase(random)));
      const double asked = Seconds(Steady::now());
      if (!rig.camera->Background(background)) return bench.SkipWithError("no camera");
      double seen = 0;
      for (const auto end = due + 10s; seen == 0 && due < end; due += kPicturePeriod) {
        std::this_thread::sleep_until(due);
        test::PictureReader single;
        if (!rig.Picture(single)) return bench.SkipWithError("a picture failed");
        if (single.tiles.size() == 1 && Shows(single.tiles[0], background)) {
          seen = Seconds(Steady::now());
        }
      }
      if (seen == 0) return bench.SkipWithError("the new scene never showed");
      rig.report.Read();
      double left = 0;
      for (const auto& scene : rig.report.scenes) {
        if (scene.background == background && scene.seconds >= asked &&
            (left == 0 || scene.seconds < left)) {
          left = scene.seconds;
        }
      }
      if (left == 0) return bench.SkipWithError("the camera did not report the new scene");
      latencies.push_back((seen - left) * 1000);
    }
  }
  std::sort(latencies.begin(), latencies.end());
  const size_t n = latencies.size();
  bench.counters["median_ms"] = (latencies[(n - 1) / 2] + latencies[n / 2]) / 2;
  bench.counters["min_ms"] = latencies.front();
  bench.counters["max_ms"] = latencies.back();
}
BENCHMARK(BM_RtspLiveLatency)->Iterations(1)->Unit(benchmark::kSecond);
const BenchTarget kLatency("BM_RtspLiveLatency/iterations:1", "median_ms", "< 300 ms",
                           "live latency: RTSP camera sends a picture to the panel shows it");

}  // namespace
}  // namespace orvane
