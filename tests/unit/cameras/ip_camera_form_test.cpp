/*
 * Tests the network camera form and the camera test's progress logic. IpCameraForm is built from a
 * parsed catalogue and turns typed fields into a stored record and back. BuildAddressList derives
 * the paths a test will try, and RecordToSave keeps either the path the test found or the whole
 * list. CameraTestProgress is started at a time point and then driven by Tick with the newest
 * reply and the time. Tick returns the command to send next and updates the view the window draws.
 */
#include "cameras/ip_camera_form.h"

#include <gtest/gtest.h>

#include "cameras/camera_test_progress.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Zeta's two models share one picture path. The generic maker is written with escaped angle
// brackets and holds a picture model and a stream model. Ypsilon's one model has two stream pairs,
// one without a sub-stream. Parse returns an empty error text on success.
NetcamCatalogue Catalogue() {
  NetcamCatalogue catalogue;
  EXPECT_EQ(catalogue.Parse(R"(<?xml version="1.0"?><c>
    <manufacturer name="Zeta"><model><name>Z1</name><urls><jpg>/z1.jpg</jpg><jpg>/both.jpg</jpg>
      </urls></model><model><name>Z2</name><urls><jpg>/both.jpg</jpg></urls></model></manufacturer>
    <manufacturer name="&lt;Generic&gt;"><model><name>G</name><urls><mjpg>/video.mjpg</mjpg>
      </urls></model><model><name>S</name><rtsp><main>/stream1</main><sub>/stream2</sub></rtsp>
      </model></manufacturer>
    <manufacturer name="Ypsilon"><model><name>Y1</name><rtsp><main>/ch/101</main><sub>/ch/102</sub>
      </rtsp><rtsp><main>/stream1</main></rtsp></model></manufacturer></c>)"),
            "");
  return catalogue;
}

TEST(IpCameraForm, RefreshChoicesReadAsSeconds) {
  std::vector<std::string> texts;
  // Half a second reads as "0.5 second". The singular word holds up to 1 second and the plural
  // from 2 seconds on.
  for (int ms : kRefreshChoicesMs) texts.push_back(RefreshChoiceText(ms, "second", "seconds"));
  EXPECT_EQ(texts, (std::vector<std::string>{"0.5 second", "1 second", "2 seconds", "5 seconds",
                                             "10 seconds", "30 seconds"}));
  EXPECT_EQ(kRefreshChoicesMs[kDefaultRefreshChoice], 1000);
}

TEST(IpCameraForm, AddressAndPortRoundTrip) {
  const struct {
    std::string address, port, stored, shownAddress, shownPort;
  } cases[] = {
      {"192.168.1.20", "8080", "192.168.1.20:8080", "192.168.1.20", "8080"},
      {"http://192.168.1.30/video", "81", "http://192.168.1.30/video", "http://192.168.1.30/video",
       ""},
      {"http://cam.local", " 81 ", "http://cam.local:81", "http://cam.local", "81"},
      {"cam.local", "  ", "cam.local", "cam.local", ""},
      // A stream address takes the port after its host, also in front of a path.
      {"rtsp://10.0.0.7", "8554", "rtsp://10.0.0.7:8554", "rtsp://10.0.0.7", "8554"},
      {" rtsp://10.0.0.7/stream1 ", "8554", "rtsp://10.0.0.7:8554/stream1",
       "rtsp://10.0.0.7:8554/stream1", ""},
      {"rtsp://10.0.0.7:10554/s", "8554", "rtsp://10.0.0.7:10554/s", "rtsp://10.0.0.7:10554/s", ""},
      {"rtsp://admin:pw@cam", "", "rtsp://admin:pw@cam", "rtsp://admin:pw@cam", ""},
      {"RTSPS://cam", "322", "RTSPS://cam:322", "RTSPS://cam", "322"},
  };
  // A port is joined to an address without a path, and is put after the host of a stream address.
  // An HTTP address with a path drops the port, and a port that is blank after trimming adds
  // nothing. Loading splits the port off again only when nothing follows it.
  for (const auto& c : cases) {
    IpCameraForm form(Catalogue(), "unknown");
    IpCameraFields fields;
    fields.address = c.address;
    fields.port = c.port;
    const IpCameraRecord record = form.GetRecord(fields);
    EXPECT_EQ(record.address, c.stored);
    const IpCameraFields shown = form.LoadRecord(record);
    EXPECT_EQ(shown.address, c.shownAddress) << c.address;
    EXPECT_EQ(shown.port, c.shownPort) << c.address;
  }
}

TEST(IpCameraForm, ChoicesAndTheUnknownWord) {
  IpCameraForm form(Catalogue(), "unknown");
  // The unknown word leads the choices, and the generic maker is not offered. Stored, the unknown
  // word becomes an empty field, and loading turns it back into the word.
  EXPECT_EQ(form.ManufacturerChoices(), (std::vector<std::string>{"unknown", "Ypsilon", "Zeta"}));
  EXPECT_EQ(form.ModelChoices("unknown"), (std::vector<std::string>{"unknown"}));
  EXPECT_EQ(form.ModelChoices("Zeta"), (std::vector<std::string>{"unknown", "Z1", "Z2"}));
  IpCameraFields fields;
  fields.manufacturer = fields.model = "unknown";
  const IpCameraRecord record = form.GetRecord(fields);
  EXPECT_EQ(record.manufacturer, "");
  EXPECT_EQ(record.model, "");
  EXPECT_EQ(form.LoadRecord(record).manufacturer, "unknown");
}

TEST(IpCameraForm, AddressListsBeforeAndAfterATest) {
  IpCameraForm form(Catalogue(), "unknown");
  IpCameraRecord stored;
  stored.name = "Network camera #1";
  stored.address = "10.0.0.5";
  // The address list is "?" and the base address, then "^" before each path, with the leading
  // slash dropped.
  stored.addressList = "?http://10.0.0.5^img/snap.jpg";
  form.SetSlotTag(2);
  IpCameraFields fields = form.LoadRecord(stored);
  EXPECT_EQ(form.Title(), "[2]  Network camera #1");
  fields.manufacturer = "Zeta";
  fields.model = "unknown";
  // The path that worked comes first, then the candidates of the maker and the generic rows.
  EXPECT_EQ(form.BuildAddressList(fields),
            "?http://10.0.0.5^img/snap.jpg^both.jpg^z1.jpg^video.mjpg");
  // A test that found a path keeps just that one.
  IpCameraRecord saved = form.RecordToSave(fields, true, "img/snap.jpg");
  // A successful save keeps only the found path behind the base, and it takes the name from the
  // loaded record.
  EXPECT_EQ(saved.addressList, "?http://10.0.0.5^img/snap.jpg");
  EXPECT_EQ(saved.name, "Network camera #1");
  // A failed test saves the candidates as they were; an over-long list is cut.
  fields.address = "10.0.0.6/" + std::string(2000, 'p');
  // The list is rebuilt from the new address before the failed save stores those candidates. The
  // 2000-character path is cut to kMaxAddressList, keeping the start.
  form.BuildAddressList(fields);
  saved = form.RecordToSave(fields, false, "");
  EXPECT_EQ(saved.addressList.size(), IpCameraRecord::kMaxAddressList);
  EXPECT_EQ(saved.addressList.substr(0, 17), "?http://10.0.0.6/");
}

TEST(IpCameraForm, StreamAddressesTryTheCataloguesStreamPaths) {
  const struct {
    const char* address;
    const char* port;
    const char* maker;
    const char* model;
    const char* list;
  } cases[] = {
      // Port 554 unless one is given; the stream paths of the maker and the generic rows, a path
      // two of them share first.
      {"rtsp://10.0.0.5", "", "unknown", "unknown", "?rtsp://10.0.0.5:554^stream1^ch/101"},
      {"rtsp://10.0.0.5", "", "Ypsilon", "Y1", "?rtsp://10.0.0.5:554^stream1^ch/101"},
      {"rtsp://10.0.0.5", "8554", "Zeta", "unknown", "?rtsp://10.0.0.5:8554^stream1"},
      {"rtsps://cam/", "", "unknown", "unknown", "?rtsps://cam:322/^stream1^ch/101"},
      // An address that names its stream is tried as it is: the service would join the paths
      // onto it.
      {"rtsp://10.0.0.5/live/main", "", "Ypsilon", "Y1", "?rtsp://10.0.0.5:554/live/main"},
      // Without a scheme it is a picture camera as before.
      {"10.0.0.5", "", "Ypsilon", "unknown", "?http://10.0.0.5^video.mjpg"},
  };
  // With an unknown maker, the stream paths of every maker are tried. A path named by two rows,
  // like stream1, comes first. A picture path never enters a stream list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    IpCameraForm form(Catalogue(), "unknown");
    IpCameraFields fields;
    fields.address = c.address;
    fields.port = c.port;
    fields.manufacturer = c.maker;
    fields.model = c.model;
    EXPECT_EQ(form.BuildAddressList(fields), c.list);
    EXPECT_EQ(form.DefaultPort(fields),
              form.Streams(fields) ? (c.address[4] == 's' ? 322 : 554) : 80);
  }

  // A stream path found by a test is kept alone, tried first next time, and its sub-stream is
  // proposed from the catalogue when none is typed.
  IpCameraForm form(Catalogue(), "unknown");
  IpCameraFields fields;
  fields.address = "rtsp://10.0.0.5";
  fields.manufacturer = "Ypsilon";
  fields.model = "Y1";
  form.BuildAddressList(fields);
  // The reply carries the path on its first line and a stream description after it, and only the
  // path is kept. The address is saved without the port, which lives in the list's base.
  const IpCameraRecord saved = form.RecordToSave(fields, true, "ch/101\nH.264 1920x1080 25/s");
  EXPECT_EQ(saved.addressList, "?rtsp://10.0.0.5:554^ch/101");
  EXPECT_EQ(saved.address, "rtsp://10.0.0.5");
  EXPECT_EQ(form.SubStreamToSave(fields), "ch/102");
  // The form now holds the saved list, so the found path leads the next list and is not repeated
  // among the candidates.
  EXPECT_EQ(form.BuildAddressList(fields), "?rtsp://10.0.0.5:554^ch/101^stream1");
}

TEST(IpCameraForm, SubStreamTypedOrProposedAndOnlyForStreams) {
  const struct {
    const char* address;
    const char* maker;
    const char* model;
    const char* typed;
    const char* proposed;
    const char* saved;
  } cases[] = {
      {"rtsp://cam/stream1", "unknown", "unknown", "", "stream2", "stream2"},
      {"rtsp://cam//stream1", "Ypsilon", "unknown", "  rtsp://cam/other  ", "stream2",
       "rtsp://cam/other"},
      {"rtsp://cam/ch/101", "Ypsilon", "unknown", "", "ch/102", "ch/102"},
      // The model's stream1 documents no sub-stream; a stream the catalogue does not know has none.
      {"rtsp://cam/stream1", "Ypsilon", "Y1", "", "", ""},
      {"rtsp://cam/unknown", "unknown", "unknown", "", "", ""},
      {"rtsp://cam", "unknown", "unknown", "", "", ""},
      // A picture camera has no sub-stream, whatever the field holds.
      {"cam/stream1", "unknown", "unknown", "stream2", "", ""},
  };
  // A typed sub-stream is trimmed and wins over the catalogue. Otherwise the catalogue pairs one
  // with the address's path, even past a doubled slash. With Y1 chosen, its stream1 gives none,
  // although the generic row pairs stream1 with stream2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    IpCameraForm form(Catalogue(), "unknown");
    IpCameraFields fields;
    fields.address = c.address;
    fields.manufacturer = c.maker;
    fields.model = c.model;
    fields.subStream = c.typed;
    EXPECT_EQ(form.ProposedSubStream(fields), c.proposed);
    EXPECT_EQ(form.SubStreamToSave(fields), c.saved);
  }
}

TEST(CameraTestProgress, AsksForProgressUntilTheFinalReply) {
  using Kind = camera_test::Reply::Kind;
  CameraTestProgress test;
  const auto t0 = CameraTestProgress::Clock::time_point() + 1h;
  test.Start(t0);
  EXPECT_FALSE(test.CloseAllowed());
  EXPECT_EQ(test.view().statusKey, "ip_pleasewait");
  // With no reply nothing is sent. A started reply or a progress reply is answered with the info
  // command, which asks for more.
  EXPECT_FALSE(test.Tick(std::nullopt, t0 + 1s));
  camera_test::Reply reply;
  reply.kind = Kind::kStarted;
  EXPECT_EQ(test.Tick(reply, t0 + 2s), camera_test::InfoCommand());
  reply = camera_test::ParseReply("test_progress 333");
  EXPECT_EQ(test.Tick(reply, t0 + 3s), camera_test::InfoCommand());
  EXPECT_TRUE(test.view().progressVisible);
  EXPECT_EQ(test.view().progressPercent, 33);
  reply = camera_test::ParseReply(
      camera_test::FinalPayload(300, std::string(camera_test::kPictureBytes, 'x'), "a.jpg"));
  // The final reply ends the test: nothing more is sent, the window may close and save, and a
  // later Cancel sends nothing.
  EXPECT_FALSE(test.Tick(reply, t0 + 4s));
  const auto& view = test.view();
  EXPECT_TRUE(view.finished && view.closeAllowed && view.saveEnabled && view.foundPath);
  EXPECT_FALSE(view.cancelEnabled || view.progressVisible);
  EXPECT_EQ(view.statusKey, "ip_error_ok");
  EXPECT_EQ(view.tone, camera_test::ResultTone::kGood);
  EXPECT_EQ(view.picture.size(), camera_test::kPictureBytes);
  EXPECT_FALSE(test.Cancel());

  // A failure's reason rides behind a blank picture, which is not drawn.
  test.Start(t0);
  test.Tick(camera_test::ParseReply(camera_test::FinalPayload(
                3, std::string(camera_test::kPictureBytes, '\0'), "the login was refused")),
            t0 + 1s);
  EXPECT_EQ(test.view().statusKey, "ip_error_authneeded");
  EXPECT_EQ(test.view().resultText, "the login was refused");
  EXPECT_TRUE(test.view().picture.empty());
}

TEST(CameraTestProgress, CancelAndASilentServiceBothEndTheTest) {
  const auto t0 = CameraTestProgress::Clock::time_point() + 1h;
  CameraTestProgress cancelled;
  cancelled.Start(t0);
  // Cancel returns the cancel command only the first time. The window stays open until the service
  // answers "test_cancel".
  EXPECT_EQ(cancelled.Cancel(), camera_test::CancelCommand());
  EXPECT_FALSE(cancelled.Cancel());  // asked once
  EXPECT_EQ(cancelled.view().statusKey, "ip_TestCancelling");
  EXPECT_FALSE(cancelled.CloseAllowed());
  cancelled.Tick(camera_test::ParseReply("test_cancel"), t0 + 1s);
  EXPECT_EQ(cancelled.view().statusKey, "ip_error_testcancelledbyuser");
  EXPECT_EQ(cancelled.view().tone, camera_test::ResultTone::kNeutral);
  EXPECT_TRUE(cancelled.CloseAllowed());

  // The service went away: after a minute without any reply the window may close.
  CameraTestProgress silent;
  silent.Start(t0);
  silent.Tick(camera_test::ParseReply("test_progress 100"), t0 + 5s);
  // The last reply came at 5 s, so at 64 s only 59 seconds have passed and the window stays. At 65
  // s a full minute has passed, and the test ends as unknown with a bad tone while saving stays
  // allowed.
  silent.Tick(std::nullopt, t0 + 64s);
  EXPECT_FALSE(silent.CloseAllowed());
  silent.Tick(std::nullopt, t0 + 65s);
  EXPECT_TRUE(silent.CloseAllowed());
  EXPECT_EQ(silent.view().statusKey, "ip_error_unknown");
  EXPECT_EQ(silent.view().tone, camera_test::ResultTone::kBad);
  EXPECT_TRUE(silent.view().saveEnabled);
}

}  // namespace
}  // namespace orvane
