#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

// Every section and key of orvane_server.ini that the control panel reads or writes, with its type
// and default. Names are compared without regard to case, so a key may be spelled either way.
// Read and write them through the settings.h overloads that take a Setting.
namespace orvane::cfg {

template <typename T>
struct Setting {
  std::string_view section;
  std::string_view key;
  T def;
  // Integers outside [min, max] read as the default.
  int min = INT_MIN;
  int max = INT_MAX;
};
using StringSetting = Setting<std::string_view>;
using IntSetting = Setting<int>;
using BoolSetting = Setting<bool>;

// ---- sections ----
inline constexpr std::string_view kDesktop = "Desktop";
inline constexpr std::string_view kGate = "Gate";
inline constexpr std::string_view kAccounts = "Accounts";
inline constexpr std::string_view kPushUsers = "PushUsers";
inline constexpr std::string_view kUpdate = "Update";
inline constexpr std::string_view kVideoStorage = "VideoStorage";
inline constexpr std::string_view kGalery = "Galery";
inline constexpr std::string_view kLogs = "Logs";
inline constexpr std::string_view kNotification = "Notification";
inline constexpr std::string_view kIpCameras = "IpCameras";
inline constexpr std::string_view kQuad = "Quad";
inline constexpr std::string_view kCommonMotionSettings = "CommonMotionSettings";
inline constexpr std::string_view kSchedulerItems = "SchedulerItems";
inline constexpr std::string_view kVideoExport = "VideoExport";

// Per-camera sections, named after the camera's display name.
inline std::string CameraSection(std::string_view camera) {
  return "Camera|" + std::string(camera);
}
inline std::string CrossbarSection(std::string_view camera) {
  return "Crossbar|" + std::string(camera);
}
inline std::string MotionsSection(std::string_view camera) {
  return "Motions|" + std::string(camera);
}

// Registration service endpoint and update list used when the file names none.
inline constexpr std::string_view kDefaultRegService = "https://api.orvane.example:443/";
inline constexpr std::string_view kDefaultUpdateUrl =
    "https://www.orvane.example/updates/updates.xml";

// ---- [Desktop] ----
// User-interface language: a section name of the language file.
inline constexpr StringSetting kLanguage{kDesktop, "lang", ""};

// ---- [Gate] ----
inline constexpr StringSetting kGateAddress{kGate, "Address", ""};
// "1" = use the HTTP proxy; empty while Proxy is non-empty also counts as in use (ProxyInUse()).
inline constexpr StringSetting kProxyUse{kGate, "ProxyUse", ""};
inline constexpr StringSetting kProxy{kGate, "Proxy", ""};  // host:port
inline constexpr StringSetting kProxyAuth{kGate, "ProxyAuth", "0"};
inline constexpr StringSetting kProxyLogin{kGate, "ProxyLogin", ""};        // stored secret
inline constexpr StringSetting kProxyPassword{kGate, "ProxyPassword", ""};  // stored secret
inline constexpr StringSetting kRegService{kGate, "RegService", kDefaultRegService};
inline constexpr StringSetting kBoundDesktopName{kGate, "ServerName", ""};
inline constexpr StringSetting kBoundDesktopId{kGate, "ServerId", ""};
// The account password typed at sign-in, kept when the user asks to remember it; stored secret.
inline constexpr StringSetting kAccountPassword{kGate, "ServerPwd", ""};
// The start-up account check reads it with default false, the sign-in dialog with default true.
inline constexpr BoolSetting kSaveAccountPassword{kGate, "SaveServerPwd", false};
inline constexpr StringSetting kEmail{kGate, "Email", ""};
inline constexpr StringSetting kName{kGate, "Name", ""};
inline constexpr StringSetting kCid{kGate, "CID", ""};  // decimal text
inline constexpr StringSetting kCn{kGate, "CN", ""};    // written as an integer, read as text
inline constexpr StringSetting kGateId{kGate, "GateId", ""};

// ---- [Accounts] (written by the local service) ----
inline constexpr StringSetting kAcc1{kAccounts, "Acc1", ""};

// ---- [Update] ----
inline constexpr StringSetting kUpdateUrl{kUpdate, "url", kDefaultUpdateUrl};
inline constexpr BoolSetting kAutoCheck{kUpdate, "autoCheck", true};
inline constexpr StringSetting kLastCheckTime{kUpdate, "lastCheckTime", ""};  // YYYYMMDDhhmmsszzz
// Empty means the catalogue version kDefaultModelsVersion.
inline constexpr StringSetting kModelsVersion{kUpdate, "version_models_xml", ""};
inline constexpr std::string_view kDefaultModelsVersion = "201206250";
inline constexpr BoolSetting kForceOnStart{kUpdate, "forceOnStart", false};

// ---- [VideoStorage] ----
inline constexpr StringSetting kVideoDir{kVideoStorage, "Dir", ""};  // with a trailing '/'
inline constexpr IntSetting kExpireDays{kVideoStorage, "ExpireDays", 7};
inline constexpr IntSetting kLimitMb{kVideoStorage, "LimitMb", 0};  // gigabytes x 1024; 0 = none
// Free space the service keeps on the recordings' disc by deleting the oldest recordings, in MB;
// -1 = the default of RecordingReserveBytes, 0 = none.
inline constexpr IntSetting kReserveMb{kVideoStorage, "ReserveMb", -1, -1};
inline constexpr uint64_t kDefaultReserveCapBytes = uint64_t{1} << 30;

// The free space to keep on a disc of discBytes for a ReserveMb value: the value in MB, or by
// default 2 % of the disc but at most 1 GB.
inline uint64_t RecordingReserveBytes(uint64_t discBytes, int reserveMb) {
  if (reserveMb >= 0) return static_cast<uint64_t>(reserveMb) << 20;
  const uint64_t share = discBytes / 50;
  return share < kDefaultReserveCapBytes ? share : kDefaultReserveCapBytes;
}

// ---- [Galery] ----
inline constexpr BoolSetting kGalleryEnabled{kGalery, "Enabled", false};
inline constexpr IntSetting kGalleryStorageDays{kGalery, "StorageDays", 3};
inline constexpr IntSetting kGalleryInterval{kGalery, "Interval", 3};  // minutes
// Default: DefaultGalleryFolder() of settings.h (data folder + "Gallery/").
inline constexpr StringSetting kGalleryDir{kGalery, "Dir", ""};

// ---- [Logs] ----
inline constexpr IntSetting kLogType{kLogs, "logType", 0, 0,
                                     2};  // 0 normal, 1 expanded, 2 detailed

// ---- [Notification]: one key per dialog, "0" = do not remind again ----
inline constexpr std::string_view kNotificationDefault = "1";
inline constexpr StringSetting kDownloadClientWindow{kNotification, "DownloadClientWindow", "1"};
// The tip shown when actions on motion are saved with motion detection off.
inline constexpr std::string_view kMotionDetectorTip = "motiondetectoron";

// ---- [Viewer]: the service's HTTPS endpoint for browsers on the network ----
inline constexpr std::string_view kViewer = "Viewer";
inline constexpr BoolSetting kViewerEnabled{kViewer, "Enabled", true};
inline constexpr StringSetting kViewerListen{kViewer, "Listen", "0.0.0.0"};
inline constexpr IntSetting kViewerPort{kViewer, "Port", 8554, 1, 65535};
// Written by the service: the SHA-256 fingerprint of its certificate.
inline constexpr StringSetting kViewerFingerprint{kViewer, "Fingerprint", ""};
// The service's certificate in the data folder (its key lies beside it).
inline constexpr std::string_view kViewerCertificateFile = "viewer_certificate.pem";

// ---- [Mqtt]: the service's link to a home-automation hub over MQTT, read at the service's start ----
inline constexpr std::string_view kMqtt = "Mqtt";
inline constexpr BoolSetting kMqttEnabled{kMqtt, "Enabled", false};
// mqtt://host[:port] (plain, 1883) or mqtts://host[:port] (TLS, 8883).
inline constexpr StringSetting kMqttUrl{kMqtt, "Url", "mqtt://localhost:1883"};
// Authorities the broker's certificate is checked against; empty: the system's.
inline constexpr StringSetting kMqttCaFile{kMqtt, "CaFile", ""};
inline constexpr StringSetting kMqttUser{kMqtt, "User", ""};
// Under the stored-secret encoding.
inline constexpr StringSetting kMqttPassword{kMqtt, "Password", ""};
// The first level of every topic the service publishes and listens on.
inline constexpr StringSetting kMqttTopic{kMqtt, "Topic", "orvane"};
// The hub's discovery prefix; empty: no discovery messages.
inline constexpr StringSetting kMqttDiscovery{kMqtt, "Discovery", "homeassistant"};
// Empty: made from the computer's name.
inline constexpr StringSetting kMqttClientId{kMqtt, "ClientId", ""};

// ---- [LocalService] ----
// Written by the service: off-line mode, kept across its restarts.
inline constexpr BoolSetting kServiceOffline{"LocalService", "Offline", false};

// ---- [IpCameras] ----
inline constexpr IntSetting kIpCameraCount{kIpCameras, "n", 0};
// Key of IP camera record k (1-based); the value is a stored secret.
inline std::string IpCameraKey(int k) {
  return "Network camera #" + std::to_string(k);
}

// ---- [Quad]: camera of tile 1..4 of the four-camera view ----
inline constexpr IntSetting kQuadCam1{kQuad, "Cam_1", -1};
inline constexpr IntSetting kQuadCam2{kQuad, "Cam_2", -1};
inline constexpr IntSetting kQuadCam3{kQuad, "Cam_3", -1};
inline constexpr IntSetting kQuadCam4{kQuad, "Cam_4", -1};

// ---- [Camera|name]: key = device property number, value = "1"/"0" (automatic) + decimal value;
// [Crossbar|name] Input = index of the video input ----
inline constexpr std::string_view kCrossbarInput = "Input";
// [Camera|name] of an rtsp:// network camera: its sub-stream for the live view and motion
// detection, as an rtsp:// address or a path on the camera's host; no key when it has none.
inline constexpr std::string_view kCameraSubStream = "SubStream";
// [Camera|name] of an rtsp:// network camera: "udp" to receive the stream over UDP; TCP otherwise.
inline constexpr std::string_view kCameraRtspTransport = "RtspTransport";

// ---- [Motions|name] ----
inline constexpr std::string_view kMotionIgnore = "Ignore";  // bool, default true
inline constexpr bool kMotionIgnoreDefault = true;
inline constexpr std::string_view kMotionLevel = "NL";  // int percent, default 20, 0..100
inline constexpr int kMotionLevelDefault = 20;
inline constexpr std::string_view kMotionArea = "Area";  // string, default empty

// ---- [CommonMotionSettings] ----
inline constexpr StringSetting kMotionActions{kCommonMotionSettings, "MA", "00"};
inline constexpr IntSetting kMotionIdleSeconds{kCommonMotionSettings, "IL", 60};
// Default: the value of [Gate] Email.
inline constexpr StringSetting kMotionEmail{kCommonMotionSettings, "Email", ""};
inline constexpr IntSetting kMotionEmailInterval{kCommonMotionSettings, "EmailInterval", 15};
inline constexpr StringSetting kMotionEmailPicture{kCommonMotionSettings, "EmailPicture", "s"};
inline constexpr StringSetting kMotionEmailFormat{kCommonMotionSettings, "EmailFormat", "t"};
inline constexpr IntSetting kMotionEmailDigest{kCommonMotionSettings, "EmailDigest", 1};

// ---- [SchedulerItems]: key = item, value = state digit + camera slot digits ----

// ---- [VideoExport] ----
inline constexpr IntSetting kCodecFcc{kVideoExport, "codecFCC", -1};

}  // namespace orvane::cfg
