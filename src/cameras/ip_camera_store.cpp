/*
 * Keeps the network camera records in the settings file: each record is encoded under its name in
 * the camera list section, and a separate count is stored beside them. Adding and writing go
 * through Store and then tell the running service, either by reloading one camera or by restarting
 * it. Deleting removes the record and its sections, then shifts every later record, its camera and
 * motion sections and the quad tiles down by one number before restarting the service.
 */
#include "ip_camera_store.h"

#include "base/settings.h"

namespace orvane {

int IpCameraStore::Count() const {
  return ReadSetting(cfg::kIpCameraCount);
}

bool IpCameraStore::Read(const std::string& name, IpCameraRecord& record) const {
  return ReadIpCameraRecord(name, record);
}

// Store only writes the encoded record. Telling the service is left to Write and Delete.
void IpCameraStore::Store(const IpCameraRecord& record) {
  WriteSetting(cfg::kIpCameras, record.name, EncodeStoredSecret(IpCameraRecordText(record)));
}

void IpCameraStore::Add(const IpCameraRecord& record) {
  // The count rises before the record is written, so it already includes the new camera when Write
  // asks the service to reload it.
  WriteSetting(cfg::kIpCameraCount, Count() + 1);
  Write(record);
}

void IpCameraStore::Write(const IpCameraRecord& record) {
  Store(record);
  // The reload callback takes precedence. restartService_ runs only when no reload callback was
  // given.
  if (reloadCamera_) {
    reloadCamera_(record.name);
  } else if (restartService_) {
    restartService_();
  }
}

std::string IpCameraStore::ReadSubStream(const std::string& name) const {
  return ReadSetting(cfg::CameraSection(name), cfg::kCameraSubStream, "");
}

void IpCameraStore::WriteSubStream(const std::string& name, const std::string& subStream) {
  if (subStream.empty()) {
    DeleteSetting(cfg::CameraSection(name), cfg::kCameraSubStream);
  } else {
    WriteSetting(cfg::CameraSection(name), cfg::kCameraSubStream, subStream);
  }
}

void IpCameraStore::Delete(const std::string& name) {
  // A negative number means the name is not a numbered network camera name, and nothing is
  // changed.
  const int removed = NetworkCameraNumber(name);
  if (removed < 0) return;
  const int count = Count();
  // The record itself goes too; renumbering alone would leave it under the last name.
  DeleteSetting(cfg::kIpCameras, name);
  // The removed camera's own sections are erased first, so that the next camera's sections can
  // move onto its name.
  EraseSection(cfg::CameraSection(name));
  EraseSection(cfg::MotionsSection(name));
  // Example: with 4 cameras and camera 2 removed, records 3 and 4 become 2 and 3, and each is
  // re-encoded under its new name.
  for (int c = removed + 1; c <= count; ++c) {
    const std::string oldName = NetworkCameraName(c);
    const std::string newName = NetworkCameraName(c - 1);
    const std::string stored = ReadSetting(cfg::kIpCameras, oldName, "");
    DeleteSetting(cfg::kIpCameras, oldName);
    // A missing record is tolerated. Its camera and motion sections still move down.
    if (!stored.empty()) {
      IpCameraRecord record;
      ParseIpCameraRecord(DecodeStoredSecret(stored), record);
      record.name = newName;
      Store(record);
    }
    MoveSection(cfg::CameraSection(oldName), cfg::CameraSection(newName));
    MoveSection(cfg::MotionsSection(oldName), cfg::MotionsSection(newName));
  }
  for (const cfg::IntSetting* tile :
       {&cfg::kQuadCam1, &cfg::kQuadCam2, &cfg::kQuadCam3, &cfg::kQuadCam4}) {
    const int camera = ReadSetting(*tile);
    // Tiles that showed the removed camera are cleared, and tiles that showed a later camera
    // follow its new number.
    if (camera == removed) {
      DeleteSetting(tile->section, tile->key);
    } else if (camera > removed) {
      WriteSetting(*tile, camera - 1);
    }
  }
  // std::max keeps the count at zero if it was already zero.
  WriteSetting(cfg::kIpCameraCount, std::max(0, count - 1));
  if (restartService_) restartService_();
}

}  // namespace orvane
