#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/ip_camera_record.h"
#include "servicelink/camera_test_reply.h"
#include "servicelink/service_session.h"
#include "support/loopback_socket.h"
#include "support/service_process.h"
#include "support/tile_decoder.h"
#include "support/wait_for.h"

namespace orvane::test {

// Network camera #1 at the address list's base address, with a login when a user is given.
inline IpCameraRecord NetworkCameraRecord(const std::string& addressList,
                                          const std::string& user = {},
                                          const std::string& password = {}, int refreshMs = 1000) {
  IpCameraRecord record;
  record.addressList = addressList;
  record.address = addressList.substr(1, addressList.find('^') - 1);
  record.name = NetworkCameraName(1);
  record.authorization = !user.empty();
  record.login = user;
  record.password = password;
  record.refreshMs = refreshMs;
  return record;
}

// The real service on a free port with one session open to it, for a fixture to inherit beside
// ::testing::Test: commands and their replies, and the camera test as the test window runs it.
class LiveService {
 protected:
  void StartService() {
    service_ = std::make_unique<ServiceProcess>(FreePort());
    ASSERT_TRUE(service_->listening());
    session_ = std::make_unique<ServiceSession>(service_->port());
    ASSERT_TRUE(session_->Open());
  }

  std::string Exchange(const std::string& command, uint8_t type = 0) {
    std::string reply;
    EXPECT_TRUE(session_->Execute(command, reply, type)) << command.substr(0, 20);
    return reply;
  }

  // The payload of a "PX" reply.
  std::string Px(const std::string& command) {
    const std::string reply = Exchange(command);
    EXPECT_EQ(reply.substr(0, 3), "PX ");
    return reply.size() > 3 ? reply.substr(3) : std::string();
  }

  // A whole picture, beginning with the reply to the command, read as the panel reads it; an empty
  // command asks for the live view's next picture.
  PictureReader Picture(const std::string& command) {
    PictureReader reader;
    std::string reply;
    uint8_t type = command.empty() ? 1 : 0;
    EXPECT_TRUE(session_->Execute(command, reply, type)) << command.substr(0, 20);
    reader.Read(reply);
    for (int part = 0; part < 64 && type == 1; ++part) {
      type = 0;
      EXPECT_TRUE(session_->Execute("", reply, type));
      reader.Read(reply);
    }
    EXPECT_EQ(type, 4) << command.substr(0, 20);
    EXPECT_EQ(reader.faults, 0) << command.substr(0, 20);
    return reader;
  }

  // Runs a connection test as the test window does and gives its final reply.
  camera_test::Reply RunTest(const IpCameraRecord& record) {
    EXPECT_EQ(Px(camera_test::StartCommand(IpCameraRecordText(record))), "test_start");
    camera_test::Reply final;
    EXPECT_TRUE(WaitFor([&] {
      final = camera_test::ParseReply(Px(camera_test::InfoCommand()));
      return final.kind == camera_test::Reply::Kind::kFinal;
    }));
    return final;
  }

  std::unique_ptr<ServiceProcess> service_;
  std::unique_ptr<ServiceSession> session_;
};

}  // namespace orvane::test
