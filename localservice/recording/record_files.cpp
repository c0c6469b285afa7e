/*
 * Makes the recordings or gallery folder and any missing folders above it through MakeFolders,
 * asking for mode 0750 and the shared data folder's group.
 */
#include "recording/record_files.h"

#include "platform/private_file.h"
#include "platform/shared_folder.h"

namespace orvane {

bool MakeRecordFolder(const std::string& folder, std::string& error) {
  return MakeFolders(folder, NewFolderMode(0750), SharedFolderGroup(), error);
}

}  // namespace orvane
