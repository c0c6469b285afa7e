/*
 * Runs one video export at a time on a worker thread. Start checks the command, the recordings,
 * the target folder and its free space, then creates the new output file and starts Run. Run
 * either copies the recorded H.264 packets or paints and encodes each picture, then reads the
 * written file back, and Finish records the outcome. Stop, guarded by mutex_ like Start and
 * Finish, either polls progress or cancels and waits; a finished result stays until Stop takes it,
 * and no new export starts before then.
 */
#include "export/video_exporter.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "export/avi_writer.h"
#include "export/export_command.h"
#include "export/export_picture.h"
#include "export/recorded_copy.h"
#include "platform/private_file.h"
#include "platform/shared_folder.h"
#include "recording/recording_reader.h"
#include "recording/recording_store.h"
#include "service_event_log.h"

namespace orvane {

namespace {

constexpr std::string_view kReplyPrefix = "PY ";
// Per picture, the AVI chunk header and its index entry.
constexpr uint64_t kAviFrameOverhead = 24;
constexpr uint64_t kAviFileOverhead = 64 << 10;

// The paths given here start with '/': "/a.avi" gives "/", and "/data/a.avi" gives "/data".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// withDate gives "YYYY-MM-DD HH:MM:SS"; Run cuts this to its first 16 characters for the title
// line, dropping the seconds.
std::string DateTimeText(std::chrono::system_clock::time_point when, bool withDate) {
  const LocalStamp t = ToLocalStamp(when);
  char text[40];
  if (withDate) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  }
  return text;
}

// Hours are not wrapped: 3725 s gives "01:02:05", and 100 hours or more take more digits.
std::string DurationText(uint64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu",
                static_cast<unsigned long long>(seconds / 3600),
                static_cast<unsigned long long>(seconds / 60 % 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

}  // namespace

// Estimates bytes per picture. Uncompressed video takes width * height * 3, a lossless codec half
// of that, and any other codec twice the recorded bytes per frame but at least a fiftieth of the
// raw size. For example, 320 x 240 gives 230400 raw bytes, so at least 4608 per picture; each
// picture adds 24 bytes and the file 64 KiB.
uint64_t EstimateExportBytes(uint32_t fourCC, bool lossless, uint64_t frames, int width, int height,
                             uint64_t recordedBytes) {
  const uint64_t raw = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
  uint64_t perFrame = 0;
  if (fourCC == 0) {
    perFrame = raw;
  } else if (lossless) {
    perFrame = raw / 2;
  } else {
    perFrame = frames ? std::max(2 * recordedBytes / frames, raw / 50) : raw / 50;
  }
  return frames * (perFrame + kAviFrameOverhead) + kAviFileOverhead;
}

// Carries everything Start prepared over to the worker. Its destructor closes the output
// descriptor unless a writer took it, which Run marks by exchanging fd for -1.
struct VideoExporter::Job {
  ~Job() {
    if (fd >= 0) close(fd);
  }
  ExportRequest request;
  int fd = -1;  // the new output file until a writer takes it
  FileIdentity made;
  std::unique_ptr<RecordingReader> reader;
  int width = 0;
  int height = 0;
  std::vector<StoredRecording> files;
  RecordedCopyPlan copy;  // for an export as recorded
};

VideoExporter::VideoExporter(RecordingStore& store, ServiceEventLog* log)
    : store_(store), log_(log) {}

// Setting cancel_ makes the worker's next step return false, so the join waits only until the
// worker reaches it.
VideoExporter::~VideoExporter() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

void VideoExporter::SetStepHook(StepHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::string VideoExporter::Start(std::string_view command) {
  auto refuse = [this](const std::string& reason) {
    if (log_) log_->Write("Export refused: " + reason);
    return std::string(kReplyPrefix) + "error " + reason;
  };
  auto job = std::make_unique<Job>();
  std::string error;
  if (!ParseExportCommand(command, job->request, error)) return refuse(error);
  {
    std::lock_guard lock(mutex_);
    if (running_) return refuse("another export is running");
  }
  const ExportRequest& request = job->request;

  // The recordings, each file once, in the order named.
  std::vector<StoredRecording> files;
  std::set<std::string> seen;
  uint64_t recordedBytes = 0;
  for (const std::string& key : request.recordKeys) {
    // ParseExportCommand accepted every key, so the dereference has a value. Files shared by two
    // keys are counted and kept once, by name.
    for (StoredRecording& file : store_.FilesOf(*ParseRecordingKey(key))) {
      if (!seen.insert(file.name).second) continue;
      recordedBytes += file.size;
      files.push_back(std::move(file));
    }
  }
  job->reader = std::make_unique<RecordingReader>();
  if (!job->reader->Open(files, log_)) return refuse("there is nothing recorded to export");
  if (request.camera != 0) {
    // A single camera is taken to fill its share of the recorded bytes: with four slots in the
    // mask, a quarter.
    recordedBytes /= std::max(1, std::popcount(job->reader->slotMask()));
  }
  const ExportPicture picture(request.camera);
  job->width = picture.width();
  job->height = picture.height();

  const std::string folder = FolderOf(request.fileName);
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return refuse("the folder " + folder + " does not exist");
  }
  if (access(folder.c_str(), W_OK) != 0) return refuse("the folder " + folder + " is not writable");
  std::string encoder;
  uint64_t needed = 0;
  if (request.asRecorded) {
    // A copy as recorded needs a single camera and the codec kAsRecordedFourCC; its picture size
    // is the recorded one, not the painted one.
    if (request.camera == 0 || request.codecFourCC != kAsRecordedFourCC) {
      return refuse("a copy as recorded takes one camera and the codec H264");
    }
    if (!PlanRecordedCopy(files, request.camera, job->copy, error)) {
      return refuse("the recording cannot be copied as recorded: " + error);
    }
    encoder = "no re-encoding";
    job->width = job->copy.width;
    job->height = job->copy.height;
    // Here recordedBytes is 0, so the estimate gives a fiftieth of the raw size per picture plus
    // the overheads, on top of the packets' own bytes.
    needed = EstimateExportBytes(request.codecFourCC, false, job->copy.pictures, job->width,
                                 job->height, 0) +
             job->copy.bytes;
  } else {
    if (!FindAviEncoder(request.codecFourCC, encoder)) {
      return refuse("no encoder for the codec " + FourCCText(request.codecFourCC));
    }
    needed = EstimateExportBytes(request.codecFourCC, IsLosslessAviCodec(request.codecFourCC),
                                 job->reader->frameCount(), job->width, job->height, recordedBytes);
  }
  struct statvfs space {};
  if (statvfs(folder.c_str(), &space) == 0) {
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize. When statvfs
    // fails, the space check is skipped.
    const uint64_t free = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
    if (free < needed + kFreeSpaceMargin) {
      return refuse("not enough free space in " + folder + ": the export needs about " +
                    std::to_string((needed + kFreeSpaceMargin) >> 20) + " MB, " +
                    std::to_string(free >> 20) + " MB are free");
    }
  }

  // The output is made new here: a file that is there already, or a link at its name, is never
  // written to nor removed (the panel asks before it removes one itself).
  job->fd = CreateNewFile(request.fileName, 0666 & ~FileCreationMask(), error);
  if (job->fd < 0) return refuse("cannot create " + error);
  job->made = IdentityOf(job->fd);
  job->files = std::move(files);
  if (log_) {
    log_->Write(
        "Export of " +
        std::to_string(request.asRecorded ? job->copy.pictures : job->reader->frameCount()) +
        " frames to " + request.fileName + " with " + encoder + " started");
  }
  std::lock_guard lock(mutex_);
  // A previous worker that finished, and whose result Stop returned without cancelling, is still
  // joinable.
  if (worker_.joinable()) worker_.join();  // a finished export whose result was taken
  running_ = true;
  finished_ = false;
  result_.clear();
  cancel_ = false;
  progress_ = 0;
  worker_ = std::thread(&VideoExporter::Run, this, std::move(job));
  return std::string(kReplyPrefix) + "started";
}

// Called with mutex_ held. Clearing running_ is what lets the next Start proceed.
std::string VideoExporter::TakeResultLocked() {
  running_ = false;
  finished_ = false;
  return std::string(kReplyPrefix) + result_;
}

std::string VideoExporter::Stop(std::string_view command) {
  // Only the exact text "PY stop=1" cancels; any other text asks for progress or the result.
  const bool cancel = command == "PY stop=1";
  std::unique_lock lock(mutex_);
  if (!running_) return std::string(kReplyPrefix) + "error no export is running";
  if (cancel) {
    cancel_ = true;
    std::thread worker = std::move(worker_);
    // The lock is released while joining because the worker's Finish takes mutex_; holding it here
    // would deadlock.
    lock.unlock();
    if (worker.joinable()) worker.join();
    lock.lock();
    return TakeResultLocked();
  }
  if (finished_) return TakeResultLocked();
  return std::string(kReplyPrefix) + "progress " + std::to_string(progress_.load());
}

void VideoExporter::Run(std::unique_ptr<Job> job) {
  const ExportRequest& request = job->request;
  RecordingReader& reader = *job->reader;
  const uint32_t frames = request.asRecorded ? job->copy.pictures : reader.frameCount();
  // Writing and verifying each count one step per picture. With 500 pictures, writing picture 250
  // reports 250/1000, and verifying picture 100 reports step 600.
  const uint32_t steps = 2 * frames;
  StepHook hook;
  {
    std::lock_guard lock(mutex_);
    // The hook is copied under the lock, so SetStepHook may run during the export.
    hook = hook_;
  }
  auto step = [&](uint32_t done) {
    if (hook) hook(done, steps);
    progress_ = static_cast<int>(static_cast<uint64_t>(done) * 1000 / steps);
    return !cancel_;
  };

  const auto first = reader.FrameTime(0);
  std::string label = request.textRecording + " " + DateTimeText(first, true).substr(0, 16);
  if (request.camera != 0) label += " " + reader.CameraName(request.camera);
  // Three lines stay the same on every picture, and each picture's own time is added to them. The
  // duration rounds the picture count over kFramesPerSecond to the nearest second.
  const std::vector<std::string> fixed = {
      PrintableLabel(label),
      PrintableLabel(request.textStartedAt + " " + DateTimeText(first, true)),
      PrintableLabel(request.textDuration + " " +
                     DurationText((frames + kFramesPerSecond / 2) / kFramesPerSecond))};

  std::string outcome = "success";
  std::string error;
  if (request.asRecorded) {
    // The descriptor passes to the copy, which owns it from then on, so the Job no longer closes
    // it.
    bool ok = CopyRecordedToAvi(job->files, request.camera, job->copy, std::exchange(job->fd, -1),
                                step, error);
    // A failure while cancel_ is set is taken as a stop, whatever the error.
    if (!ok && cancel_) {
      outcome = "stopped";
    } else if (!ok) {
      outcome = "error " + error;
    } else if (!VerifyAvi(
                   request.fileName, frames, job->width, job->height,
                   [&](uint32_t decoded) { return step(frames + decoded); }, error)) {
      outcome = cancel_ ? "stopped" : "error the written file is damaged: " + error;
    }
    Finish(request.fileName, job->made, outcome);
    return;
  }
  AviWriter writer;
  ExportPicture painter(request.camera);
  RecordingReader::Frame frame;
  RgbFrame picture;
  bool ok = writer.Open(std::exchange(job->fd, -1), request.codecFourCC, job->width, job->height,
                        kFramesPerSecond, error);
  for (uint32_t i = 0; ok && i < frames; ++i) {
    if (!step(i)) {
      outcome = "stopped";
      break;
    }
    reader.ReadFrame(i, painter.slotMask(), frame);
    std::vector<std::string> lines = fixed;
    lines.push_back(DateTimeText(frame.time, true));
    painter.Paint(frame, lines, picture);
    ok = writer.Write(picture, error);
  }
  // A stop leaves ok true but outcome "stopped", so the file is neither finished nor checked, and
  // the outcome stays "stopped".
  if (ok && outcome == "success") ok = writer.Finish(error);
  // Abandon runs on every path before the file is read back by name.
  writer.Abandon();
  if (ok && outcome == "success") {
    const bool verified = VerifyAvi(
        request.fileName, frames, job->width, job->height,
        [&](uint32_t decoded) { return step(frames + decoded); }, error);
    if (!verified) outcome = cancel_ ? "stopped" : "error the written file is damaged: " + error;
  } else if (!ok) {
    outcome = "error " + error;
  }
  Finish(request.fileName, job->made, outcome);
}

void VideoExporter::Finish(const std::string& fileName, const FileIdentity& made,
                           const std::string& outcome) {
  // Any outcome but success removes the file, and only if the name still leads to the file this
  // export created.
  if (outcome != "success") RemoveIfSameFile(fileName, made);
  if (log_) log_->Write("Export to " + fileName + ": " + outcome);
  std::lock_guard lock(mutex_);
  // Progress, result and finished_ are set together under the lock, so Stop sees the result with
  // full progress.
  progress_ = 1000;
  result_ = outcome;
  finished_ = true;
}

}  // namespace orvane
