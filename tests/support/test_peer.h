#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "servicelink/service_endpoint.h"

namespace orvane::test {

// A local-service stand-in for tests: a real ServiceEndpoint on a free loopback port that records
// every request and answers with a replaceable handler (by default it echoes the command as a
// type-0 reply).
class TestPeer {
 public:
  explicit TestPeer(ServiceEndpoint::Handler handler = Echo)
      : handler_(std::move(handler)),
        endpoint_([this](const ServiceRequest& request) { return Answer(request); }) {
    started_ = endpoint_.Start(0);
  }

  bool started() const { return started_; }
  uint16_t port() const { return endpoint_.Port(); }
  ServiceEndpoint& endpoint() { return endpoint_; }

  void SetHandler(ServiceEndpoint::Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  std::vector<ServiceRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  static ServiceReply Echo(const ServiceRequest& request) { return {0, request.command, {}}; }

 private:
  ServiceReply Answer(const ServiceRequest& request) {
    ServiceEndpoint::Handler handler;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      handler = handler_;
    }
    return handler(request);
  }

  mutable std::mutex mutex_;
  ServiceEndpoint::Handler handler_;
  std::vector<ServiceRequest> requests_;
  bool started_ = false;
  ServiceEndpoint endpoint_;  // last: stopped first, before the members its threads use
};

}  // namespace orvane::test
