/*
 * LocalServiceState is the state every part shares, under one mutex: the camera list and its
 * slots, per-camera motion sampling with a cached settings read, live webcam pictures, camera
 * health, recording status, offline mode and per-session message inboxes. Methods ending in Locked
 * expect mutex_ held. The recording notifier is copied under the lock and called after it is
 * released. Messages go to every open inbox, or to unclaimed_ while none is open, which the first
 * session to open an inbox takes over; StatusText builds a session's flag string and clears its
 * one-shot flags.
 */
#include "local_service_state.h"

#include <utility>

#include "base/settings.h"
#include "media/jpeg_tile_encoder.h"
#include "motion/motion_settings_store.h"
#include "service_event_log.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/live_tiles.h"

namespace orvane {

LocalServiceState::LocalServiceState(CameraList cameras, ServiceEventLog* log, const Clock& clock)
    : cameras_(std::move(cameras)),
      properties_(cameras_),
      log_(log),
      clock_(clock),
      motion_(cameras_.size()),
      livePictures_(cameras_.size()),
      health_(cameras_.size()) {
  // One frame reused by every motion sample, always under the lock.
  motionFrame_.Resize(kMotionFrameWidth, kMotionFrameHeight);
}

template <typename F>
void LocalServiceState::ForEveryInboxLocked(F&& f) {
  // With no session open, messages wait in unclaimed_ for the first session.
  if (inboxes_.empty()) {
    f(unclaimed_);
    return;
  }
  for (auto& [session, inbox] : inboxes_) f(inbox);
}

void LocalServiceState::Inbox::Queue(std::string text) {
  messages.push_back(std::move(text));
  // Oldest first out: past kMaxMessages the oldest message is dropped.
  if (messages.size() > kMaxMessages) messages.pop_front();
}

void LocalServiceState::SetRecordingNotifier(RecordingNotifier notifier) {
  std::lock_guard lock(mutex_);
  notifier_ = std::move(notifier);
}

std::string LocalServiceState::CameraListText() const {
  std::lock_guard lock(mutex_);
  return cameras_.ListText();
}

int LocalServiceState::NetworkCameraIndex(const std::string& name) {
  std::lock_guard lock(mutex_);
  // A known name answers only when it is a network camera; a webcam or simulated camera of that
  // name gives -1.
  if (const int index = cameras_.IndexOf(name); index >= 0) {
    return cameras_.cameras()[index].network ? index : -1;
  }
  const int index = cameras_.AddNetworkCamera(name);
  if (index < 0) return -1;
  properties_.AddNetworkCamera(name);
  // Every per-camera container grows together, keeping their indices aligned.
  motion_.emplace_back();
  livePictures_.emplace_back();
  health_.Add();
  if (log_) log_->Write(name + " added as camera " + std::to_string(index));
  return index;
}

std::optional<std::pair<int, CameraEntry>> LocalServiceState::CameraInSlot(int slot) const {
  std::lock_guard lock(mutex_);
  const int index = cameras_.CameraInSlot(slot);
  if (index < 0) return std::nullopt;
  // A copy with its style resolved under the lock, so the caller can render without it.
  CameraEntry entry = cameras_.cameras()[index];
  entry.style = SceneStyleLocked(index);
  return std::make_pair(index, std::move(entry));
}

void LocalServiceState::RenderCamera(int index, const CameraEntry& camera, RgbFrame& frame,
                                     std::chrono::system_clock::time_point when) const {
  RenderPicture(index, camera, frame, when);
  DrawTileStrips(frame, camera.name, when);
}

void LocalServiceState::RenderPicture(int index, const CameraEntry& camera, RgbFrame& frame,
                                      std::chrono::system_clock::time_point when) const {
  // A network camera uses its own picture when networkPictures_ gives one; otherwise it shows the
  // no-picture style, never its listed style.
  if (camera.network && networkPictures_ && networkPictures_(index, frame)) return;
  RenderScenePicture(frame, camera.network ? NoPictureStyle() : camera.style, when);
}

SceneStyle LocalServiceState::SceneStyleLocked(int index) const {
  // A failed camera shows no picture whatever its kind.
  if (health_.Failed(index)) return NoPictureStyle();
  SceneStyle style = cameras_.cameras()[index].style;
  if (!cameras_.cameras()[index].device.empty()) {
    // A real webcam: its own picture once one has come, adjusted by the device itself.
    style.picture = livePictures_[index];
    style.noPicture = !style.picture;
    return style;
  }
  // Simulated cameras only: input 1 selects the second view, and the stored adjustments apply.
  if (properties_.Input(index) == 1) style = SecondViewStyle(style);
  style.adjust = properties_.Adjustments(index);
  return style;
}

void LocalServiceState::SlotsChangedLocked() {
  // Every session refreshes its view, and the new slot layout is stored.
  ForEveryInboxLocked([](Inbox& inbox) { inbox.listChanged = true; });
  const std::string error = WriteSetting(svc::kSlots, cameras_.SlotsSetting());
  if (!error.empty() && log_) log_->Write("Cannot store the camera slots: " + error);
}

std::string LocalServiceState::PutInSlot(int index) {
  std::lock_guard lock(mutex_);
  const bool wasInUse = cameras_.SlotOf(index) != 0;
  const int slot = cameras_.PutIn(index);
  // Only a camera new to the slots is announced; a camera put in again changes nothing but still
  // gets the slot map.
  if (slot && !wasInUse) {
    SlotsChangedLocked();
    const std::string& name = cameras_.cameras()[index].name;
    QueueMessageLocked("POPUP: icoI" + name + " is shown in slot " + std::to_string(slot) + ".");
    if (log_) log_->Write(name + " put into slot " + std::to_string(slot));
    // A camera already failed is announced on entering a slot, since failures out of slots are not
    // announced.
    if (health_.Failed(index)) AnnounceFailureLocked(name);
  }
  return cameras_.SlotMapText();
}

std::string LocalServiceState::TakeOutOfSlot(int index) {
  std::lock_guard lock(mutex_);
  if (const int slot = cameras_.TakeOut(index)) {
    SlotsChangedLocked();
    if (log_)
      log_->Write(cameras_.cameras()[index].name + " taken out of slot " + std::to_string(slot));
  }
  return cameras_.SlotMapText();
}

void LocalServiceState::SetOffline(bool offline) {
  // Stored under the lock, so that two sessions switching at once leave the file as the state.
  std::lock_guard lock(mutex_);
  if (offline_ == offline) return;
  offline_ = offline;
  if (log_) log_->Write(offline ? "Offline mode on" : "Offline mode off");
  // The setting is written only when the file differs from the new mode.
  if (ReadSetting(svc::kOffline) == offline) return;
  const std::string error = WriteSetting(svc::kOffline, offline);
  if (!error.empty() && log_) log_->Write("Cannot store the offline mode: " + error);
}

bool LocalServiceState::Offline() const {
  std::lock_guard lock(mutex_);
  return offline_;
}

void LocalServiceState::SetRecordingStatus(const RecordingStatus& status) {
  RecordingNotifier notifier;
  bool any = false;
  {
    std::lock_guard lock(mutex_);
    const bool wasAny = recording_.Any();
    recording_ = status;
    any = status.Any();
    // The notifier is told only when "any recording" changes, not on every status change.
    if (any != wasAny) notifier = notifier_;
  }
  if (notifier) notifier(any);
}

RecordingStatus LocalServiceState::Recording() const {
  std::lock_guard lock(mutex_);
  return recording_;
}

void LocalServiceState::AnnounceRecording() {
  RecordingNotifier notifier;
  bool any = false;
  {
    std::lock_guard lock(mutex_);
    // Unlike SetRecordingStatus, this tells the notifier the current state unconditionally.
    notifier = notifier_;
    any = recording_.Any();
  }
  if (notifier) notifier(any);
}

void LocalServiceState::SetScheduledMotion(bool on) {
  std::lock_guard lock(mutex_);
  scheduledMotion_ = on;
}

std::string LocalServiceState::StatusText(uint64_t session) {
  // The setting and the viewer count are read before the lock is taken, so the viewer endpoint is
  // never called under mutex_.
  const bool gateShown = !ReadSetting(cfg::kGateId).empty();
  const uint32_t viewers = viewerCounter_ ? viewerCounter_() : 0;
  const auto now = clock_.Now();
  std::lock_guard lock(mutex_);
  // Simulated cameras are checked here so their failures show in this status.
  LookAtSimulatedCamerasLocked(now);
  // A session that never opened its inbox has nothing waiting.
  Inbox none;
  const auto found = inboxes_.find(session);
  // An unknown session reads a temporary empty inbox, so the one-shot clears below touch nothing
  // real.
  Inbox& inbox = found != inboxes_.end() ? found->second : none;
  std::string flags(kStatusFlagCount, '0');
  auto set = [&flags](int position, bool on) { flags[position] = on ? '1' : '0'; };
  set(kFlagMessagePending, !inbox.messages.empty());
  set(kFlagOffline, offline_);
  set(kFlagOnline, !offline_);
  set(kFlagShowGate, gateShown);
  set(kFlagRefreshView, inbox.listChanged);
  set(kFlagManualRecording, recording_.manual);
  set(kFlagMotionRecording, recording_.motion);
  set(kFlagScheduledRecording, recording_.scheduled);
  set(kFlagScheduledMotion, scheduledMotion_);
  bool motionOn = false;
  for (int slot = 1; slot <= CameraList::kSlots; ++slot) {
    const int index = cameras_.CameraInSlot(slot);
    // The flag is on when detection is on for any camera in a slot.
    if (index >= 0 && SettingsLocked(index, now).detect) motionOn = true;
  }
  set(kFlagMotionDetection, motionOn);
  // A camera that fails is the camera's failure, shown on its tile and announced once; the
  // service itself runs on, so the service failure flag stays clear.
  set(kFlagFailure, false);
  set(kFlagFailurePopup, inbox.failureUnannounced);
  // The failure pop-up and the view refresh are one-shot: reported once to this session, then
  // cleared.
  inbox.failureUnannounced = false;
  inbox.listChanged = false;
  if (!offline_) {
    // Online only, the viewer count follows as four bytes, lowest first: 300 viewers add 44, 1, 0,
    // 0.
    for (int i = 0; i < 4; ++i) flags.push_back(static_cast<char>((viewers >> (8 * i)) & 0xFF));
  }
  return flags;
}

void LocalServiceState::OpenInbox(uint64_t session) {
  std::lock_guard lock(mutex_);
  if (inboxes_.contains(session)) return;
  Inbox& inbox = inboxes_[session];
  // Only the first session inherits the messages that waited while none was open; later sessions
  // start empty, and a repeated open changes nothing.
  if (inboxes_.size() == 1) inbox = std::exchange(unclaimed_, Inbox{});
}

void LocalServiceState::CloseInbox(uint64_t session) {
  std::lock_guard lock(mutex_);
  // Once the last inbox is closed, messages wait in unclaimed_ again.
  inboxes_.erase(session);
}

void LocalServiceState::PostMessage(std::string text) {
  std::lock_guard lock(mutex_);
  QueueMessageLocked(text);
}

void LocalServiceState::PostMessage(std::string text, uint64_t session) {
  std::lock_guard lock(mutex_);
  // A message for a session without an inbox is dropped.
  if (const auto found = inboxes_.find(session); found != inboxes_.end()) {
    found->second.Queue(std::move(text));
  }
}

void LocalServiceState::QueueMessageLocked(const std::string& text) {
  ForEveryInboxLocked([&text](Inbox& inbox) { inbox.Queue(text); });
}

void LocalServiceState::ReportCameraHealth(int index, bool working, std::string_view reason) {
  std::lock_guard lock(mutex_);
  ReportCameraHealthLocked(index, working, reason);
}

void LocalServiceState::ReportCameraHealthLocked(int index, bool working, std::string_view reason) {
  // Nothing is logged or announced when Report returns false.
  if (!health_.Report(index, working)) return;
  const std::string& name = cameras_.cameras()[index].name;
  if (log_) {
    log_->Write(working ? name + " works again"
                        : name + " has stopped working: " + std::string(reason));
  }
  // A recovery needs no pop-up: the tile shows the camera's pictures again.
  if (!working && cameras_.SlotOf(index)) AnnounceFailureLocked(name);
}

void LocalServiceState::AnnounceFailureLocked(const std::string& name) {
  const std::string message = CameraFailedMessage(name);
  ForEveryInboxLocked([&message](Inbox& inbox) {
    inbox.Queue(message);
    // failureUnannounced raises the failure pop-up flag in the session's next StatusText.
    inbox.failureUnannounced = true;
  });
}

// A simulated webcam fails when its settings call it unplugged. It is looked at as often as the
// other camera settings are read, and only while it is in a slot, where its failure counts.
std::string LocalServiceState::SlotPicture(int slot, bool small) const {
  // CameraInSlot takes the lock and returns a copy, so the picture is drawn and encoded without
  // it; an empty slot gives an empty string.
  const auto camera = CameraInSlot(slot);
  if (!camera) return {};
  RgbFrame frame;
  frame.Resize(small ? 160 : 320, small ? 120 : 240);
  RenderCamera(camera->first, camera->second, frame, std::chrono::system_clock::now());
  std::string jpeg;
  JpegTileEncoder(80).EncodeWhole(frame, jpeg);
  return jpeg;
}

bool LocalServiceState::CameraFailed(int index) const {
  std::lock_guard lock(mutex_);
  return health_.Failed(index);
}

bool LocalServiceState::DetectionOn(int index) {
  const auto now = clock_.Now();
  std::lock_guard lock(mutex_);
  // Out-of-range indices give false instead of reaching motion_.
  return index >= 0 && static_cast<size_t>(index) < motion_.size() &&
         SettingsLocked(index, now).detect;
}

void LocalServiceState::LookAtSimulatedCameras() {
  const auto now = clock_.Now();
  std::lock_guard lock(mutex_);
  LookAtSimulatedCamerasLocked(now);
}

void LocalServiceState::LookAtSimulatedCamerasLocked(std::chrono::steady_clock::time_point now) {
  for (int slot = 1; slot <= CameraList::kSlots; ++slot) {
    const int index = cameras_.CameraInSlot(slot);
    // Only simulated cameras in a slot are looked at, network cameras and webcams being skipped,
    // each at most once per kSettingsRefresh as DueForLook allows.
    if (index < 0 || cameras_.cameras()[index].network ||
        !cameras_.cameras()[index].device.empty() ||
        !health_.DueForLook(index, now, kSettingsRefresh)) {
      continue;
    }
    const bool unplugged = ReadCameraUnplugged(cameras_.cameras()[index].name);
    ReportCameraHealthLocked(index, !unplugged, "the camera is unplugged");
  }
}

std::optional<std::string> LocalServiceState::TakeMessage(uint64_t session) {
  std::lock_guard lock(mutex_);
  const auto found = inboxes_.find(session);
  // Messages come out oldest first; nothing when the session has no inbox or it is empty.
  if (found == inboxes_.end() || found->second.messages.empty()) return std::nullopt;
  std::string text = std::move(found->second.messages.front());
  found->second.messages.pop_front();
  return text;
}

const MotionDetectionSettings& LocalServiceState::SettingsLocked(
    int index, std::chrono::steady_clock::time_point now) {
  CameraMotion& m = motion_[index];
  // The settings file is read again after kSettingsRefresh, or at once after ApplyMotionSettings
  // clears settingsRead.
  if (!m.settingsRead || now - m.settingsAt >= kSettingsRefresh) {
    m.settings = ReadMotionSettings(cameras_.cameras()[index].name);
    m.settingsAt = now;
    m.settingsRead = true;
  }
  return m.settings;
}

MotionRecord LocalServiceState::Motion(std::chrono::system_clock::time_point when) {
  const auto now = clock_.Now();
  std::lock_guard lock(mutex_);
  MotionRecord record;
  // Slots without a camera keep kEmptySlotMotionLevel.
  record.levels.fill(kEmptySlotMotionLevel);
  for (int slot = 1; slot <= CameraList::kSlots; ++slot) {
    const int index = cameras_.CameraInSlot(slot);
    if (index < 0) continue;
    CameraMotion& m = motion_[index];
    const MotionDetectionSettings& settings = SettingsLocked(index, now);
    // A camera is sampled at most once per kMotionInterval; between samples the last level is
    // reported again.
    if (now - m.sampledAt >= kMotionInterval) {
      CameraEntry camera = cameras_.cameras()[index];
      camera.style = SceneStyleLocked(index);
      RenderPicture(index, camera, motionFrame_, when);
      // Areas being previewed replace the stored ones until settings are stored.
      m.detector.SetAreas(m.previewAreas ? *m.previewAreas : settings.areas);
      m.detector.Feed(motionFrame_);
      m.sampledAt = now;
    }
    const int level = m.detector.level();
    record.levels[slot - 1] = static_cast<uint8_t>(level);
    // Bit slot-1 is set only when detection is on and the level passes the threshold: motion in
    // slot 2 alone gives flags 0b10.
    if (settings.detect && IsMotion(level, settings.threshold)) record.flags |= 1 << (slot - 1);
  }
  return record;
}

std::string LocalServiceState::CameraNameInSlot(int slot) const {
  std::lock_guard lock(mutex_);
  const int index = cameras_.CameraInSlot(slot);
  return index < 0 ? std::string() : cameras_.cameras()[index].name;
}

bool LocalServiceState::ApplyMotionSettings(const MotionCommandSettings& settings,
                                            std::string& error) {
  std::string name;
  int index = -1;
  {
    std::lock_guard lock(mutex_);
    index = cameras_.CameraInSlot(settings.slot);
    if (index >= 0) name = cameras_.cameras()[index].name;
  }
  if (index < 0) {
    error = "no camera is in slot " + std::to_string(settings.slot);
    return false;
  }
  // The settings file is written outside the lock; the cameras of the list never change.
  if (!settings.previewOnly) error = StoreMotionSettings(name, settings);
  std::lock_guard lock(mutex_);
  CameraMotion& m = motion_[index];
  // A preview writes nothing and only swaps the areas; storing drops the preview and forces the
  // settings to be read again.
  if (settings.previewOnly) {
    m.previewAreas = ParseMotionAreas(settings.areaText).EnabledInPicture();
  } else {
    m.previewAreas.reset();
    m.settingsRead = false;
  }
  if (log_) {
    log_->Write(settings.previewOnly ? "Motion areas of " + name + " previewed"
                : error.empty()      ? "Motion settings of " + name + " stored"
                                : "Cannot store the motion settings of " + name + ": " + error);
  }
  return error.empty();
}

void LocalServiceState::SetLivePicture(int index, std::shared_ptr<const RgbFrame> picture) {
  std::lock_guard lock(mutex_);
  // A picture for an index outside the list is ignored.
  if (index >= 0 && index < static_cast<int>(livePictures_.size())) {
    livePictures_[index] = std::move(picture);
  }
}

int LocalServiceState::LastLiveSlot() const {
  std::lock_guard lock(mutex_);
  return lastLiveSlot_;
}

void LocalServiceState::SetLastLiveSlot(int slot) {
  std::lock_guard lock(mutex_);
  lastLiveSlot_ = slot;
}

}  // namespace orvane
