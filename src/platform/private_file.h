#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvane {

// Files that may hold secrets or private records (the shared settings with their lock file, the
// event logs) are created readable and writable by their owner only. A file that already exists
// keeps its mode, so an administrator's deliberate choice (say, group-readable) stands.
inline constexpr mode_t kPrivateFileMode = 0600;

// In a data folder shared through its group (see shared_folder.h) the group gets the owner's
// permissions on every new private file too, so the other members can replace the settings and
// append to the logs. Set once at start; off by default.
void SharePrivateFilesWithGroup(bool share);
// The mode a new file made with `mode` gets: `mode`, plus the owner's bits for the group while
// private files are shared with the group.
mode_t NewFileMode(mode_t mode);
// The same for a new folder: `mode`, plus the owner's bits for the group and the set-group-ID bit
// (so that what is made in it keeps the group) while private files are shared with the group.
mode_t NewFolderMode(mode_t mode);

// Who may own a file that a program writes in a folder others may write to. The data folder is
// shared by its group (mode 2775, no sticky bit): any member may put anything under any name there,
// a symbolic link to another member's files included.
enum class FileOwner {
  // Only this user's programs write the file (a log of one user, a key, a recording): an existing
  // file must belong to the effective user.
  kThisUser,
  // The members of the folder's group share the file by design (the settings' lock file, the
  // service log): any member may have made it, but a file of another user must have the group of
  // the folder it lies in, so that what this program writes there reaches no one outside that
  // group.
  kFolderGroup,
};

// Opens `path` to write (`flags`: O_WRONLY or O_RDWR, with O_APPEND or the like), creating it with
// exactly NewFileMode(`mode`), whatever the umask, when it is absent. Never follows a symbolic link
// at the end of the path and never waits on a FIFO: an existing entry must be a regular file with
// one link, owned as `owner` says, or it is refused. The descriptor is closed on exec. -1 on
// failure, with errno set and `error` naming the path and the reason.
int OpenOrCreate(const std::string& path, int flags, mode_t mode, FileOwner owner,
                 std::string& error);

// Whether `err`, the errno of a failed OpenOrCreate, OpenExisting or AppendToFile, says that what
// stands at the name was refused (a link, no regular file, a second link, another owner) rather
// than that the file system failed.
bool IsRefusal(int err);

// Tells `listener` each refusal of what stands at a name ("path: reason"), once per text, so that
// the program's own log says it; a program that logs its refusals where they happen sets none.
void SetRefusalListener(std::function<void(const std::string&)> listener);
// Tells the listener of a refusal made elsewhere in this layer.
void ReportRefusal(const std::string& text);

// Opens the existing file `path` with `flags` (O_RDONLY, O_WRONLY or O_RDWR and modifiers) under
// the same rules as OpenOrCreate, without creating it.
int OpenExisting(const std::string& path, int flags, FileOwner owner, std::string& error);

// Creates `path` as a new file open for reading and writing, with exactly `mode`: never an
// existing file, never through a link. A file whose mode cannot be set is removed again. -1 on
// failure, with errno set (EEXIST when the name is taken) and `error` naming the path and what is
// there.
int CreateNewFile(const std::string& path, mode_t mode, std::string& error);

// Writes `content` into the new file `path` made as CreateNewFile does; a file that could not be
// written whole is removed again. False with `error` saying why.
bool WriteNewFile(const std::string& path, std::string_view content, mode_t mode,
                  std::string& error);

// Appends `data` at the end of the file in one write, opened as OpenOrCreate does. False when it
// could not be written whole, with `error` saying why.
bool AppendToFile(const std::string& path, std::string_view data, mode_t mode, FileOwner owner,
                  std::string& error);

// The ending of the temporary files that ReplaceFileContent makes beside the file it replaces
// (six random characters take the place of the X).
inline constexpr std::string_view kTemporarySuffix = ".tmpXXXXXX";

// What a replacement takes over from the file it replaces: its mode, and its owner and group
// when set (the owner only as root; anyone may keep a group they belong to).
struct FileAccess {
  mode_t mode = kPrivateFileMode;
  std::optional<std::pair<uid_t, gid_t>> owner;
};

// Replaces `path` whole with `content`: written to a new temporary file beside it (a fresh random
// name, made with O_EXCL), flushed to disc, given `access`, then renamed over `path`, so a reader
// sees the old or the new file and never a part. Whatever stood at `path`, a link included, is
// replaced and never written through. False with `error` when nothing was replaced.
bool ReplaceFileContent(const std::string& path, std::string_view content, const FileAccess& access,
                        std::string& error);

// The identity of a file this program made, so that it can later be removed only while its name
// still names it, and not what another user may have put in its place since.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};
FileIdentity IdentityOf(int fd);
// Removes `path` when it is still the file `made`; true when it was removed.
bool RemoveIfSameFile(const std::string& path, const FileIdentity& made);

// Creates the folder `path` and the missing folders above it; each folder made gets exactly
// `mode`, whatever the umask, and the group `group` unless it is -1 (when this user may give it).
// An existing folder is left as it is. False with `error` when `path` is not a folder afterwards.
bool MakeFolders(const std::string& path, mode_t mode, gid_t group, std::string& error);

// The permission bits of the regular file at `path` (a link is not followed), or `otherwise` when
// there is no such file.
mode_t FileModeOr(const std::string& path, mode_t otherwise);

}  // namespace orvane
