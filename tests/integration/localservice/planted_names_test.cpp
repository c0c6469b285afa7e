#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/settings.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The data folder is shared by its group, without the sticky bit: a member may put a link to
// another member's file at any name there. The real service, started by that other member, never
// writes through it: what it writes there is refused and logged, or goes around it, and the file
// the link points at stays as it was.
TEST(PlantedNames, TheServiceNeverWritesThroughALinkPutAtANameItWrites) {
  struct Case {
    const char* planted;  // a name in the data folder, made a link to another member's file
    const char* logged;   // what the service's log then says; empty when nothing is refused
  } cases[] = {
      {"orvane_server.log", "orvane_server.log: is a symbolic link: moved aside to"},
      // The settings' lock: the service's writes at start (recordings folder, viewer fingerprint)
      // are refused.
      {"orvane_server.ini.lock", "orvane_server.ini.lock: is a symbolic link"},
      {"viewer_key.pem", "Viewer certificate made ("},
      {"viewer_certificate.pem", "Viewer certificate made ("},
      // Names of temporaries, as they were or as they are made now: never written to.
      {"viewer_key.pem.tmp", ""},
      {"orvane_server.ini.tmpAAAAAA", ""},
      {"orvane_netcams.xml.new", ""},
  };
  for (const Case& c : cases) {
    test::IsolatedEnvironment env;
    InitFolders();
    test::ServiceProcess::KeepViewerOnLoopback();  // written before the lock is taken over
    env.user().write("home/.bashrc", "# shell start\n");
    const fs::path target = env.user() / "home" / ".bashrc";
    const fs::path planted = env.dataFolder() / c.planted;
    fs::remove(planted);
    ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0) << planted;

    test::ServiceProcess service(test::FreePort());
    ASSERT_TRUE(service.listening()) << c.planted;
    const auto log = [&] { return env.appdata().read("Orvane/Orvane/orvane_server.log"); };
    EXPECT_TRUE(test::WaitFor([&] { return log().find("Listening on") != std::string::npos; }))
        << c.planted << ":\n"
        << log();
    service.Kill();

    EXPECT_EQ(env.user().read("home/.bashrc"), "# shell start\n") << c.planted;
    if (*c.logged != '\0') {
      const std::string refusal = std::string(c.planted) + ": is a symbolic link";
      EXPECT_NE(log().find(c.logged), std::string::npos) << c.planted << ":\n" << log();
      EXPECT_NE(log().find(refusal), std::string::npos) << c.planted << ":\n" << log();
    }
    // What the service made at a name it took over is its own regular file.
    for (const char* made : {"orvane_server.log", "viewer_key.pem", "viewer_certificate.pem"}) {
      if (made != std::string(c.planted)) continue;
      struct stat st {};
      ASSERT_EQ(lstat((env.dataFolder() / made).c_str(), &st), 0) << made;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << made;
    }
  }
}

}  // namespace
}  // namespace orvane
