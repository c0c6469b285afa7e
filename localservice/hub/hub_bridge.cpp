/*
 * Connects the service's cameras, recordings and storage to an MQTT broker. Start checks the
 * settings, derives the topics and device identity, creates the client with an "offline" will and
 * the command subscription, then starts it and the bridge thread. Motion and Command only touch
 * the fields guarded by mutex_ and wake the thread. Loop runs Step at least every kPeriod, and
 * only Step reads and writes slotCameras_, cameras_ and the timers, publishing camera states and,
 * at slower periods, detection and storage days. Stop joins the thread before stopping the client.
 */
#include "hub/hub_bridge.h"

#include <pthread.h>

#include <algorithm>

#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "hub/mqtt_client.h"
#include "local_service_state.h"
#include "recording/recording_engine.h"
#include "service_event_log.h"

namespace orvane {
namespace {

// The state topics Step publishes for a camera; RemoveCamera sends each an empty payload.
constexpr const char* kCameraStates[] = {
    "motion", "motion_level", "recording", "recording_cause", "detection", "failure", "snapshot"};

const char* OnOff(bool on) {
  return on ? "ON" : "OFF";
}

}  // namespace

// Counts only files modified in the last seven days and at most a day ahead, and divides their
// total size by the time since the oldest (an hour at least). For example, one 1 GB file from ten
// minutes ago gives 1 GB per hour, so 48 GB free lasts 48 hours, and the function returns 2.
std::optional<long long> StorageDaysLeft(const std::vector<StoredRecording>& files,
                                         uint64_t freeBytes,
                                         std::chrono::system_clock::time_point now) {
  constexpr long long kDay = 24 * 3600;
  const long long nowSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  uintmax_t bytes = 0;
  long long oldest = nowSeconds;
  for (const StoredRecording& file : files) {
    if (file.modified < nowSeconds - 7 * kDay || file.modified > nowSeconds + kDay) continue;
    bytes += file.size;
    oldest = std::min<long long>(oldest, file.modified);
  }
  // No bytes in the window means no rate to divide by; Step then publishes "None".
  if (bytes == 0) return std::nullopt;
  // A short history counts as an hour at least: the figure errs on the side of less room.
  const long long span = std::max<long long>(3600, nowSeconds - oldest);
  const long double perSecond = static_cast<long double>(bytes) / static_cast<long double>(span);
  // Free bytes over the rate give seconds, and over kDay whole days; the cast drops the fraction.
  return static_cast<long long>(static_cast<long double>(freeBytes) / perSecond / kDay);
}

HubBridge::HubBridge(MqttSettings settings, Sources sources, ServiceEventLog& log)
    : settings_(std::move(settings)), sources_(std::move(sources)), log_(log) {}

HubBridge::~HubBridge() {
  Stop();
}

bool HubBridge::Start(std::string& error) {
  if (const MqttSettingsProblem problem = CheckMqttSettings(settings_);
      problem.field != MqttSettingsProblem::kNone) {
    // Turns the problem's field into the setting key, so the error reads as, say, "Url: <reason>".
    constexpr const char* kKeys[] = {"", "Url", "Topic", "Discovery"};
    error = std::string(kKeys[problem.field]) + ": " + problem.reason;
    return false;
  }
  // Used without a check, relying on CheckMqttSettings having just accepted this URL.
  const MqttBrokerAddress broker = *ParseMqttBrokerAddress(settings_.url);
  topics_.base = settings_.topic;
  device_.node =
      settings_.clientId.empty() ? DefaultMqttClientId() : MqttClientIdFrom(settings_.clientId);
  device_.name = "Orvane " + device_.node;
  device_.version = ORVANE_VERSION;

  MqttClient::Options options;
  options.broker = broker;
  options.caFile = settings_.caFile;
  options.user = settings_.user;
  options.password = settings_.password;
  options.clientId = device_.node;
  // The broker publishes this will if the connection drops without a clean disconnect, so the hub
  // sees the service offline.
  options.willTopic = topics_.Availability();
  options.willPayload = "offline";
  options.subscription = topics_.Commands();
  client_ = std::make_unique<MqttClient>(
      options, &log_, [this](const std::string& topic, const std::string& payload, bool retained) {
        Command(topic, payload, retained);
      });
  Publish(topics_.Availability(), "online");
  if (!settings_.discovery.empty()) {
    for (const HubMessage& m : ServiceDiscovery(settings_.discovery, topics_, device_))
      Publish(m.topic, m.payload);
  }
  // On failure no thread starts and client_ is empty, so the bridge stays off.
  if (!client_->Start(error)) {
    client_.reset();
    return false;
  }
  log_.Write("MQTT: publishing under " + topics_.base + " to " + broker.host + ":" +
             std::to_string(broker.port) + (broker.tls ? " over TLS" : "") +
             (settings_.user.empty() ? "" : " as " + settings_.user));
  thread_ = std::thread([this] { Loop(); });
  pthread_setname_np(thread_.native_handle(), "hub-bridge");
  return true;
}

// stopping_ is set under mutex_ so Loop's wait cannot miss it. The join comes before the client
// stops, so a Step in progress still has a client to publish to.
void HubBridge::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (client_) client_->Stop();
}

// Holds mutex_ only briefly. It stores every slot's level and, for flagged slots, the time and a
// bit in motionSlots_. Only the start of motion wakes the loop: with a 60 s hold, a flag 30 s
// after the previous one waits for the next regular step.
void HubBridge::Motion(const MotionRecord& record, std::chrono::steady_clock::time_point now) {
  bool started = false;
  {
    std::lock_guard lock(mutex_);
    for (int slot = 0; slot < 4; ++slot) {
      SlotMotion& m = slotMotion_[slot];
      m.level = record.levels[slot];
      if (record.flags & (1u << slot)) {
        // Motion starts where the hub has been told of none for the hold time; motion that goes
        // on waits for the bridge's next step.
        if (!m.last || now - *m.last >= hold_) started = true;
        m.last = now;
        motionSlots_ |= 1u << slot;
      }
    }
    wakeUp_ = wakeUp_ || started;
  }
  if (started) wake_.notify_all();
}

// Step runs with mutex_ released, so Motion and Command never wait for publishing. A wake set
// during Step leaves wakeUp_ true, so the predicate holds at once and the wake is not lost.
void HubBridge::Loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    Step(std::chrono::steady_clock::now());
    lock.lock();
    wake_.wait_for(lock, kPeriod, [this] { return stopping_ || wakeUp_; });
    wakeUp_ = false;
  }
}

void HubBridge::Publish(const std::string& topic, std::string payload) {
  client_->Publish(topic, std::move(payload));
}

// A new camera starts with no motion and level -1, so its first level is sent; motion OFF gives
// the hub a known state at once.
void HubBridge::AddCamera(const std::string& name) {
  cameras_[name] = CameraState{};
  if (!settings_.discovery.empty()) {
    for (const HubMessage& m : CameraDiscovery(settings_.discovery, topics_, device_, name))
      Publish(m.topic, m.payload);
  }
  Publish(topics_.Camera(name, "motion"), "OFF");
}

// An empty payload on each discovery topic removes the camera's entities; its state topics get
// empty payloads as well.
void HubBridge::RemoveCamera(const std::string& name) {
  cameras_.erase(name);
  if (!settings_.discovery.empty()) {
    for (const HubMessage& m : CameraDiscovery(settings_.discovery, topics_, device_, name))
      Publish(m.topic, {});
  }
  for (const char* what : kCameraStates) Publish(topics_.Camera(name, what), {});
}

void HubBridge::Step(std::chrono::steady_clock::time_point now) {
  LocalServiceState& state = *sources_.state;
  // Settings are read on the first step and then every kSettingsPeriod. The hold falls back to 60
  // s without a source, and hold_ is its copy under mutex_ for Motion.
  const bool settingsDue = !settingsAt_ || now - *settingsAt_ >= kSettingsPeriod;
  if (settingsDue) {
    settingsAt_ = now;
    holdSeconds_ = sources_.holdSeconds ? sources_.holdSeconds() : 60;
    {
      std::lock_guard lock(mutex_);
      hold_ = std::chrono::seconds(holdSeconds_);
    }
    state.LookAtSimulatedCameras();
  }

  // The cameras of the slots: new ones are announced, ones that left are removed.
  std::array<std::optional<std::pair<int, CameraEntry>>, 4> inSlot;
  // Slots 1-4 are indexes 0-3 here, and bits 0-3 in the masks.
  for (int slot = 1; slot <= 4; ++slot) inSlot[slot - 1] = state.CameraInSlot(slot);
  std::array<SlotMotion, 4> motion;
  unsigned fresh = 0;
  {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < 4; ++i) {
      const std::string name = inSlot[i] ? inSlot[i]->second.name : std::string();
      if (name != slotCameras_[i]) slotMotion_[i] = SlotMotion{};  // another camera's motion
    }
    // Taking the unreported bits under the lock reports each flag exactly once, and the rest of
    // the step runs unlocked.
    motion = slotMotion_;
    fresh = motionSlots_;
    motionSlots_ = 0;
  }
  std::set<std::string> present;
  for (int i = 0; i < 4; ++i) {
    slotCameras_[i] = inSlot[i] ? inSlot[i]->second.name : std::string();
    if (!slotCameras_[i].empty()) present.insert(slotCameras_[i]);
  }
  // The iterator moves on before RemoveCamera erases the entry it pointed to.
  for (auto it = cameras_.begin(); it != cameras_.end();) {
    const std::string name = (it++)->first;
    if (!present.count(name)) RemoveCamera(name);
  }
  for (const std::string& name : present) {
    if (!cameras_.count(name)) AddCamera(name);
  }

  const unsigned manual = sources_.engine->SlotsOf(RecordingCause::kManual);
  const unsigned scheduled = sources_.engine->SlotsOf(RecordingCause::kScheduled);
  const unsigned motionRecording = sources_.engine->SlotsOf(RecordingCause::kMotion);
  const auto hold = std::chrono::seconds(holdSeconds_);
  for (int i = 0; i < 4; ++i) {
    if (!inSlot[i]) continue;
    const std::string& name = slotCameras_[i];
    CameraState& camera = cameras_[name];
    const unsigned bit = 1u << i;
    // Motion: on at the first sign (also one that came and went between two steps), off the hold
    // time after the last.
    const bool moving = (fresh & bit) || (motion[i].last && now - *motion[i].last < hold);
    const bool changed = moving != camera.motion;
    if (changed) {
      camera.motion = moving;
      Publish(topics_.Camera(name, "motion"), OnOff(moving));
      if (moving && sources_.snapshot) {
        if (std::string jpeg = sources_.snapshot(i + 1); !jpeg.empty())
          Publish(topics_.Camera(name, "snapshot"), std::move(jpeg));
      }
    }
    // The level: at most once a second, but at once with the first and when motion starts or ends.
    const int level = motion[i].level;
    // Levels outside 0-100 are skipped. For example, 40 is published at t and 45 arrives at t+0.5
    // s: 45 waits until a step at t+1 s or later unless motion changes first, and is dropped if
    // the level is back to 40 by then.
    if (level >= 0 && level <= 100 && level != camera.level &&
        (camera.level < 0 || changed || now - camera.levelAt >= kLevelPeriod)) {
      camera.level = level;
      camera.levelAt = now;
      Publish(topics_.Camera(name, "motion_level"), std::to_string(level));
    }
    std::string cause;
    // The causes are joined in a fixed order, so manual and motion give "manual,motion".
    for (const auto& [mask, text] : {std::pair{manual, "manual"}, std::pair{scheduled, "schedule"},
                                     std::pair{motionRecording, "motion"}}) {
      if (mask & bit) cause += (cause.empty() ? "" : ",") + std::string(text);
    }
    // Recording, cause and failure are sent on every step; detection only on steps that read the
    // settings.
    Publish(topics_.Camera(name, "recording"), OnOff(!cause.empty()));
    Publish(topics_.Camera(name, "recording_cause"), cause.empty() ? "none" : cause);
    Publish(topics_.Camera(name, "failure"),
            state.CameraFailed(inSlot[i]->first) ? "failed" : "ok");
    if (settingsDue)
      Publish(topics_.Camera(name, "detection"), OnOff(state.DetectionOn(inSlot[i]->first)));
  }

  if (!storageAt_ || now - *storageAt_ >= kStoragePeriod) {
    storageAt_ = now;
    const auto freeBytes = sources_.freeBytes ? sources_.freeBytes() : std::nullopt;
    const auto days =
        freeBytes && sources_.recordings
            ? StorageDaysLeft(sources_.recordings(), *freeBytes, std::chrono::system_clock::now())
            : std::nullopt;
    Publish(topics_.StorageDays(), days ? std::to_string(*days) : "None");
  }
}

// Command topics carry the escaped level, so each slot's name goes through TopicLevel before
// comparing; the first match wins.
int HubBridge::SlotOfLevel(const std::string& level, std::string& name) const {
  for (int slot = 1; slot <= 4; ++slot) {
    const auto camera = sources_.state->CameraInSlot(slot);
    if (camera && TopicLevel(camera->second.name) == level) {
      name = camera->second.name;
      return slot;
    }
  }
  return 0;
}

void HubBridge::Ignore(const std::string& topic, const std::string& why) {
  std::lock_guard lock(ignoredMutex_);
  const std::string key = topic + "\n" + why;
  // Each distinct topic and reason pair is logged once, up to kMaxIgnoredLogged pairs; the last
  // one logged carries the note.
  if (ignored_.size() >= kMaxIgnoredLogged || !ignored_.insert(key).second) return;
  log_.Write(
      "MQTT: ignored a message on " + topic + ": " + why +
      (ignored_.size() == kMaxIgnoredLogged ? " (further ignored messages are not logged)" : ""));
}

void HubBridge::Command(const std::string& topic, const std::string& payload, bool retained) {
  std::string why;
  const auto command = ParseHubCommand(topics_, topic, payload, &why);
  if (!command) return Ignore(topic, why);
  // A retained command would act again whenever the broker delivered it anew, so only live ones
  // are carried out.
  if (retained) return Ignore(topic, "a command the broker kept from before");
  std::string name;
  const int slot = SlotOfLevel(command->cameraLevel, name);
  if (!slot) return Ignore(topic, "no camera of that name is in use");
  if (command->kind == HubCommandKind::kRecording) {
    const unsigned bit = 1u << (slot - 1);
    if (command->on) {
      sources_.engine->Start(RecordingCause::kManual, bit);
    } else {
      sources_.engine->Stop(RecordingCause::kManual, bit);
    }
    log_.Write("MQTT: manual recording of " + name + (command->on ? " started" : " stopped"));
  } else {
    // Detection ON clears the camera's ignore setting and OFF sets it; a failed write is logged
    // and does not wake the loop.
    const std::string error =
        WriteSetting(cfg::MotionsSection(name), cfg::kMotionIgnore, !command->on);
    if (!error.empty()) {
      log_.Write("MQTT: cannot switch motion detection of " + name + ": " + error);
      return;
    }
    // Detection itself and its state at the hub follow within the settings' next read.
    log_.Write("MQTT: motion detection of " + name + (command->on ? " on" : " off"));
  }
  {
    // Wakes the loop so the new state is published at once rather than up to kPeriod later.
    std::lock_guard lock(mutex_);
    wakeUp_ = true;
  }
  wake_.notify_all();
}

}  // namespace orvane
