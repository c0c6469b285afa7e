#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/mqtt_settings.h"

struct mosquitto;
struct mosquitto_message;

namespace orvane {

class ServiceEventLog;

// The service's one connection to an MQTT broker, on a thread of its own (libmosquitto underneath,
// used only here). Callers hand it the newest retained payload of each topic and never wait for
// the broker: what changes while the broker is away waits, newest payload per topic, and every
// topic is sent again after each connection, so the broker always ends with the current state.
// Connection attempts back off from 1 to 30 seconds; a broker that refuses (a wrong password) is
// logged once per reason and tried again. Passwords are never logged.
class MqttClient {
 public:
  struct Options {
    MqttBrokerAddress broker;
    std::string caFile;  // empty: the system's authorities (mqtts only)
    std::string user;
    std::string password;
    std::string clientId;
    std::string willTopic;  // retained, sent by the broker when the connection is lost
    std::string willPayload;
    std::string subscription;  // a topic filter, empty for none
  };
  // Told on the client's thread of each message on the subscription; `retained`: the broker kept
  // it from before.
  using MessageHandler =
      std::function<void(const std::string& topic, const std::string& payload, bool retained)>;

  static constexpr size_t kMaxTopics = 1024;
  static constexpr std::chrono::seconds kFirstRetry{1};
  static constexpr std::chrono::seconds kLastRetry{30};
  static constexpr int kKeepAliveSeconds = 30;

  MqttClient(Options options, ServiceEventLog* log, MessageHandler onMessage);
  ~MqttClient();
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Makes the connection's settings (TLS included) and starts the thread; false with `error`
  // when they cannot be used.
  bool Start(std::string& error);
  // The newest retained payload of a topic. An empty payload clears the topic at the broker and is
  // then forgotten. Topics beyond kMaxTopics are dropped (logged once). Safe from any thread.
  void Publish(const std::string& topic, std::string payload);
  // Sends what waits, then the will's payload itself, and disconnects cleanly (a broker sends no
  // will then), within `grace`; joins the thread.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(1));

 private:
  struct Entry {
    std::string payload;
    bool waiting = false;
  };
  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

  void Loop();
  // One round on a live socket; false when the connection is lost.
  bool Serve(std::chrono::milliseconds timeout);
  void SendWaiting();
  void MarkAllWaiting();
  void Problem(const std::string& text);
  void Wake();

  Options options_;
  ServiceEventLog* log_;
  MessageHandler onMessage_;
  mosquitto* mosq_ = nullptr;
  int wakeFd_ = -1;

  mutable std::mutex mutex_;  // guards the members up to stopping_
  std::unordered_map<std::string, Entry> topics_;
  std::vector<std::string> order_;   // the topics in the order they were first published
  std::deque<std::string> waiting_;  // topics to send, oldest change first
  bool droppedLogged_ = false;
  bool stopping_ = false;
  std::chrono::milliseconds grace_{1000};
  std::condition_variable wake_;

  std::atomic<bool> connected_{false};
  // The client thread's own.
  std::string lastProblem_;
  std::thread thread_;
};

}  // namespace orvane
