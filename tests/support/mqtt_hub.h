#pragma once

#include <mosquitto.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/wait_for.h"

namespace orvane::test {

// A home-automation hub as a test plays it: a client of the broker (libmosquitto on its own
// thread) that subscribes to a filter and keeps every message with the moment it arrived, and
// publishes commands; over TLS when given the broker's authority. Disconnects and joins its thread
// at the end.
class MqttHub {
 public:
  struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::steady_clock::time_point at;
  };

  MqttHub(uint16_t port, const std::string& user, const std::string& password,
          const std::string& filter = "#", const std::string& caFile = {}) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(nullptr, true, this);
    mosquitto_username_pw_set(mosq_, user.c_str(), password.c_str());
    if (!caFile.empty())
      mosquitto_tls_set(mosq_, caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
      auto* hub = static_cast<MqttHub*>(self);
      if (rc == 0) mosquitto_subscribe(m, nullptr, hub->filter_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      auto* hub = static_cast<MqttHub*>(self);
      std::lock_guard lock(hub->mutex_);
      hub->subscribed_ = true;
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* hub = static_cast<MqttHub*>(self);
      std::lock_guard lock(hub->mutex_);
      hub->messages_.push_back(
          {m->topic,
           std::string(static_cast<const char*>(m->payload), static_cast<size_t>(m->payloadlen)),
           m->retain, std::chrono::steady_clock::now()});
    });
    filter_ = filter;
    if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS || !WaitFor([this] {
          std::lock_guard lock(mutex_);
          return subscribed_;
        })) {
      throw std::runtime_error("the hub cannot subscribe at the broker");
    }
  }
  ~MqttHub() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
  }
  MqttHub(const MqttHub&) = delete;
  MqttHub& operator=(const MqttHub&) = delete;

  void Publish(const std::string& topic, const std::string& payload, bool retain = false) {
    mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                      payload.data(), 1, retain);
  }

  std::vector<Message> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // The newest payload of a topic, empty when none came.
  std::string Last(const std::string& topic) const {
    std::lock_guard lock(mutex_);
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
      if (it->topic == topic) return it->payload;
    }
    return {};
  }
  // Waits until the newest payload of the topic is `payload`.
  bool WaitForLast(const std::string& topic, const std::string& payload,
                   std::chrono::milliseconds deadline = kDeadline) const {
    return WaitFor([&] { return Last(topic) == payload; }, deadline);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

 private:
  mosquitto* mosq_ = nullptr;
  std::string filter_;
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  bool subscribed_ = false;
};

}  // namespace orvane::test
