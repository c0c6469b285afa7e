/*
 * Keeps the newest retained payload of each topic and publishes it to an MQTT broker from one
 * background thread, through libmosquitto. Publish, from any thread, stores the payload under
 * mutex_, queues the topic in waiting_ at most once and writes to an eventfd so the thread's poll
 * returns. Loop connects with a doubling back-off, then drives the socket through Serve, which
 * reads, writes, runs the library's housekeeping and drains waiting_ while connected. OnConnect,
 * called by the library on that thread, subscribes and queues every known topic again. Stop sets
 * stopping_, wakes the thread and joins it; a thread still connected then sends what waits, the
 * will payload and a clean disconnect within the grace period.
 */
#include "hub/mqtt_client.h"

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "service_event_log.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

// The call_once makes concurrent first calls to Start wait until the library is set up, and later
// calls do nothing.
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string Describe(int rc) {
  // MOSQ_ERR_ERRNO means the reason sits in errno, so it must be read here, before another call
  // can change it; every other code has its own library text.
  return rc == MOSQ_ERR_ERRNO ? std::string(strerror(errno)) : std::string(mosquitto_strerror(rc));
}

}  // namespace

MqttClient::MqttClient(Options options, ServiceEventLog* log, MessageHandler onMessage)
    : options_(std::move(options)), log_(log), onMessage_(std::move(onMessage)) {}

MqttClient::~MqttClient() {
  // Stop joins the thread before mosq_ is destroyed, because the thread uses it. With zero grace
  // the final write loop in Loop ends at once. When Stop ran already, this call returns early.
  Stop(std::chrono::milliseconds(0));
  if (mosq_) mosquitto_destroy(mosq_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

bool MqttClient::Start(std::string& error) {
  InitLibrary();
  // `this` is the library's user data, which is how the static callbacks below recover the client.
  mosq_ = mosquitto_new(options_.clientId.c_str(), true, this);
  // Non-blocking, so neither Wake's write nor Serve's draining read can stall a thread.
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Whatever was made before a failure is freed by the destructor.
  if (!mosq_ || wakeFd_ < 0) {
    error = "cannot make an MQTT client";
    return false;
  }
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_connect_callback_set(mosq_, &MqttClient::OnConnect);
  mosquitto_disconnect_callback_set(mosq_, &MqttClient::OnDisconnect);
  mosquitto_message_callback_set(mosq_, &MqttClient::OnMessage);
  int rc = MOSQ_ERR_SUCCESS;
  // Credentials only when a user is set; an empty password is passed as null.
  if (!options_.user.empty()) {
    rc = mosquitto_username_pw_set(mosq_, options_.user.c_str(),
                                   options_.password.empty() ? nullptr : options_.password.c_str());
  }
  if (rc == MOSQ_ERR_SUCCESS && !options_.willTopic.empty()) {
    // The will goes out with QoS 1 and retained, the same way every topic is published.
    rc = mosquitto_will_set(mosq_, options_.willTopic.c_str(),
                            static_cast<int>(options_.willPayload.size()),
                            options_.willPayload.data(), 1, true);
  }
  if (rc == MOSQ_ERR_SUCCESS && options_.broker.tls) {
    // With TLS and no CA file the operating system's certificate store is used; otherwise only
    // that file, with no client certificate.
    if (options_.caFile.empty()) {
      rc = mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    } else {
      rc = mosquitto_tls_set(mosq_, options_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    error = "the MQTT connection cannot be set up: " + Describe(rc);
    return false;
  }
  // The thread starts last, so it only ever sees a fully configured client and its callbacks.
  thread_ = std::thread([this] { Loop(); });
  pthread_setname_np(thread_.native_handle(), "mqtt-client");
  return true;
}

void MqttClient::Publish(const std::string& topic, std::string payload) {
  {
    std::lock_guard lock(mutex_);
    auto entry = topics_.find(topic);
    if (entry == topics_.end()) {
      // Once kMaxTopics distinct topics are known, every new topic is dropped; droppedLogged_ lets
      // only the first drop reach the log.
      if (topics_.size() >= kMaxTopics) {
        if (!droppedLogged_ && log_) log_->Write("MQTT: too many topics, " + topic + " dropped");
        droppedLogged_ = true;
        return;
      }
      entry = topics_.emplace(topic, Entry{}).first;
      order_.push_back(topic);
    } else if (entry->second.payload == payload && !payload.empty()) {
      return;  // unchanged
    }
    entry->second.payload = std::move(payload);
    // The waiting flag keeps a topic in waiting_ once, and SendWaiting reads the payload when it
    // sends. Publishing "1" then "2" to a topic before a send queues it once and sends only "2".
    if (!entry->second.waiting) {
      entry->second.waiting = true;
      waiting_.push_back(topic);
    }
  }
  // Called after the lock is released, so the woken thread does not block on mutex_ at once.
  Wake();
}

// The thread waits in one of two places: the condition wait in Loop while unconnected, the poll in
// Serve while live. The eventfd counter ends the poll and notify_all ends the condition wait, so
// both signals are needed.
void MqttClient::Wake() {
  const uint64_t one = 1;
  if (wakeFd_ >= 0) [[maybe_unused]]
    const ssize_t n = write(wakeFd_, &one, sizeof one);
  wake_.notify_all();
}

void MqttClient::Stop(std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(mutex_);
    // Returns only for a stop already under way with the thread joined (or never started), so a
    // second Stop or the destructor's call after Stop does nothing.
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    // grace_ is read by the thread after its loop sees stopping_.
    grace_ = grace;
  }
  Wake();
  if (thread_.joinable()) thread_.join();
}

// Runs on the client thread from OnConnect. waiting_ is rebuilt, so each topic is queued once
// however many changes waited.
void MqttClient::MarkAllWaiting() {
  std::lock_guard lock(mutex_);
  waiting_.clear();
  // In the order the topics came: discovery before the states it describes. Clearings that did
  // not go out are sent as well, as the broker may have kept what they clear.
  for (const std::string& topic : order_) {
    topics_.at(topic).waiting = true;
    // The will's topic first: a hub hears that the service is back before what it says.
    if (topic == options_.willTopic) {
      waiting_.push_front(topic);
    } else {
      waiting_.push_back(topic);
    }
  }
}

void MqttClient::SendWaiting() {
  // One topic per turn under the lock; the publish happens outside it, so Publish callers never
  // wait on the network.
  while (true) {
    std::string topic;
    std::string payload;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) return;
      topic = std::move(waiting_.front());
      waiting_.pop_front();
      auto entry = topics_.find(topic);
      // A queued topic no longer in topics_ is skipped.
      if (entry == topics_.end()) continue;
      entry->second.waiting = false;
      payload = entry->second.payload;
      // An empty payload is a retained clearing: the topic is forgotten here, so it is sent once
      // and then leaves both topics_ and order_.
      if (payload.empty()) {
        topics_.erase(entry);
        order_.erase(std::find(order_.begin(), order_.end(), topic));
      }
    }
    const int rc = mosquitto_publish(mosq_, nullptr, topic.c_str(),
                                     static_cast<int>(payload.size()), payload.data(), 1, true);
    // A failed publish ends this round; topics still in waiting_ stay there.
    if (rc != MOSQ_ERR_SUCCESS) {
      // The connection went; everything is sent again after the next one.
      if (!payload.empty()) Publish(topic, std::move(payload));
      return;
    }
  }
}

void MqttClient::Problem(const std::string& text) {
  // Repeats of the last text are skipped. OnConnect clears lastProblem_ after a good connection,
  // so the same failure is logged again when it returns; a broker down for many retries is logged
  // once.
  if (text == lastProblem_) return;
  lastProblem_ = text;
  if (log_) log_->Write("MQTT: " + text);
}

void MqttClient::OnConnect(mosquitto*, void* self, int rc) {
  auto* client = static_cast<MqttClient*>(self);
  const std::string where =
      client->options_.broker.host + ":" + std::to_string(client->options_.broker.port);
  // A non-zero rc is the broker's refusal; Serve then sees MOSQ_ERR_CONN_REFUSED from the read and
  // ends the connection without logging a second time.
  if (rc != 0) {
    client->Problem("the broker at " + where + " refused the connection (" +
                    mosquitto_connack_string(rc) + "); trying again");
    return;
  }
  client->connected_ = true;
  client->lastProblem_.clear();
  if (client->log_) client->log_->Write("MQTT: connected to " + where);
  // The subscribe's result is not checked; it is queued with QoS 1 like the publishes.
  if (!client->options_.subscription.empty())
    mosquitto_subscribe(client->mosq_, nullptr, client->options_.subscription.c_str(), 1);
  // Every topic is queued again, and the next Serve round's SendWaiting sends them, so a broker
  // that lost its retained state gets it all back.
  client->MarkAllWaiting();
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int) {
  // Once false, Serve stops calling SendWaiting, and Loop does not reset the back-off.
  static_cast<MqttClient*>(self)->connected_ = false;
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* client = static_cast<MqttClient*>(self);
  // Runs on the client thread inside mosquitto_loop_read; messages without a topic or without a
  // handler are dropped.
  if (!client->onMessage_ || !message->topic) return;
  client->onMessage_(message->topic,
                     std::string(static_cast<const char*>(message->payload),
                                 static_cast<size_t>(std::max(message->payloadlen, 0))),
                     message->retain);
}

bool MqttClient::Serve(std::chrono::milliseconds timeout) {
  const int socket = mosquitto_socket(mosq_);
  // No socket means the connection is gone; Loop then schedules a retry.
  if (socket < 0) return false;
  auto* ssl = static_cast<SSL*>(mosquitto_ssl_get(mosq_));
  pollfd fds[2] = {
      {wakeFd_, POLLIN, 0},
      {socket, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0}};
  // TLS may already hold decrypted bytes that poll cannot see; then poll does not wait and the
  // read below runs anyway.
  const bool pending = ssl && SSL_pending(ssl) > 0;
  if (poll(fds, 2, pending ? 0 : static_cast<int>(timeout.count())) < 0 && errno != EINTR)
    return false;
  if (fds[0].revents & POLLIN) {
    // Draining the counter lets the next poll block again.
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(wakeFd_, &count, sizeof count);
  }
  if (pending || (fds[1].revents & (POLLIN | POLLERR | POLLHUP))) {
    const int rc = mosquitto_loop_read(mosq_, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
      // A refusal was already reported by OnConnect.
      if (rc != MOSQ_ERR_CONN_REFUSED) Problem("connection lost: " + Describe(rc));
      return false;
    }
  }
  if (fds[1].revents & POLLOUT) {
    const int rc = mosquitto_loop_write(mosq_, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
      Problem("connection lost: " + Describe(rc));
      return false;
    }
  }
  // Keep-alive pings and timeouts are handled here; the 5 s poll timeout in Loop keeps this
  // running well inside the 30 s keep-alive.
  const int rc = mosquitto_loop_misc(mosq_);
  if (rc != MOSQ_ERR_SUCCESS) {
    Problem("connection lost: " + Describe(rc));
    return false;
  }
  // Publishing waits for the broker's acceptance, not just an open socket.
  if (connected_) SendWaiting();
  return true;
}

void MqttClient::Loop() {
  // A connection state machine: while not live it waits until `next` or a stop, then starts a
  // connection; the first attempt uses mosquitto_connect_async and later ones
  // mosquitto_reconnect_async with the same settings. Each failure doubles `retry` up to
  // kLastRetry: 1, 2, 4, 8, 16, 30, 30 s.
  const std::string where = options_.broker.host + ":" + std::to_string(options_.broker.port);
  std::chrono::seconds retry = kFirstRetry;
  bool attempted = false;
  bool live = false;
  Clock::time_point next = Clock::now();
  while (true) {
    {
      std::unique_lock lock(mutex_);
      // While live there is no wait here; the poll in Serve is the wait, ended by Wake's eventfd
      // write.
      if (!live) wake_.wait_until(lock, next, [this] { return stopping_; });
      if (stopping_) break;
    }
    if (!live) {
      const int rc = attempted ? mosquitto_reconnect_async(mosq_)
                               : mosquitto_connect_async(mosq_, options_.broker.host.c_str(),
                                                         options_.broker.port, kKeepAliveSeconds);
      attempted = true;
      if (rc != MOSQ_ERR_SUCCESS) {
        Problem("cannot reach the broker at " + where + ": " + Describe(rc) + "; trying again");
        next = Clock::now() + retry;
        retry = std::min(retry * 2, kLastRetry);
        continue;
      }
      live = true;
    }
    // Woken by the broker or by Publish; otherwise only for the keep-alive's pings.
    if (!Serve(std::chrono::seconds(5))) {
      live = false;
      connected_ = false;
      next = Clock::now() + retry;
      retry = std::min(retry * 2, kLastRetry);
      continue;
    }
    // The back-off resets only after a round with the broker's acceptance, so a broker that takes
    // the socket but refuses the login keeps backing off.
    if (connected_) retry = kFirstRetry;
  }
  // A stop while unconnected skips all of this. The will payload is published explicitly because a
  // clean disconnect means the broker sends no will.
  if (live && connected_) {
    // The final state, then a clean goodbye: the broker keeps the payload and drops the will.
    SendWaiting();
    if (!options_.willTopic.empty()) {
      mosquitto_publish(mosq_, nullptr, options_.willTopic.c_str(),
                        static_cast<int>(options_.willPayload.size()), options_.willPayload.data(),
                        1, true);
    }
    mosquitto_disconnect(mosq_);
    // Writes are pumped in 50 ms polls until nothing is queued, the grace is over or the socket is
    // gone; a 1000 ms grace allows about 20 rounds.
    const auto end = Clock::now() + grace_;
    while (mosquitto_want_write(mosq_) && Clock::now() < end && mosquitto_socket(mosq_) >= 0) {
      pollfd fd{mosquitto_socket(mosq_), POLLOUT, 0};
      if (poll(&fd, 1, 50) > 0 && mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS) break;
    }
  }
  connected_ = false;
}

}  // namespace orvane
