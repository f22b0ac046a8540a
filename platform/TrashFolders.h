// Where the freedesktop.org trashes are, for the two places that must know a
// trash when they meet one: the walk, which never searches a trash it meets
// inside a chosen folder (a copy sent to the trash earlier would be listed as
// a duplicate of the live file, and keeping "the newest" could keep the
// trashed one and remove the only live copy), and the trash action, which
// does not send a file to the trash that is already in one.
//
// The trashes: the home trash, $XDG_DATA_HOME/Trash, known by its folder's
// identity so that a link or a bind mount leading to it is no disguise; and,
// at the top folder of a volume, $topdir/.Trash-$uid and the shared
// $topdir/.Trash holding a $uid folder per user (any user's: every one is a
// trash). A volume's top folder is one whose parent lies on another device or
// another mount, as the trash action decides where a file's trash is.
#pragma once

#include "platform/Directory.h"

#include <string>
#include <string_view>

namespace quorvel::platform {

// $XDG_DATA_HOME when it is absolute, else $HOME/.local/share (the home
// from the user database when $HOME is not absolute); empty when no home is
// known. The home trash is its Trash folder.
std::string DataHome();

// ".Trash" (the shared trash) or ".Trash-" followed by digits (a user's).
bool IsVolumeTrashName(std::string_view name);

// True when the folder open as the descriptor `folder` (O_PATH will do) is the
// top folder of its volume: its parent is on another device or another mount
// (a bind mount counts as a volume), or it is its own parent ("/"). False
// when the parent cannot be examined.
bool IsVolumeTop(int folder);

// The walk's view of the trashes, made once per walk: the home trash is
// looked up when the object is made (a trash made later is not known).
class TrashFolders {
  public:
    TrashFolders();

    // Whether a sub-folder met by the walk is a trash: `name` is its name,
    // `identity` its own (device, inode), and `parentIsVolumeTop` tells
    // whether the folder it was met in is the top folder of its volume.
    bool IsTrash(std::string_view name, const FileIdentity& identity, bool parentIsVolumeTop) const;

    // Whether a walk of the folder `ancestor` reaches the folder `below`, a
    // path inside it (both ending with the separator, without "." parts),
    // through real folders only and past no trash. When it does not, a
    // folder chosen as well must be searched on its own.
    bool WalkReaches(const std::string& ancestor, const std::string& below) const;

  private:
    FileIdentity home_;
    bool homeKnown_ = false;
};

// True when the absolute path `canonicalPath`, resolved (no link, no "." or
// ".." in it), names something inside the files/ folder of a trash, at any
// depth below it: the home trash's, <top>/.Trash-<uid>/files or
// <top>/.Trash/<uid>/files. The files/ folder itself and the info/ folder do
// not count. The folders named are examined, so this asks the file system.
bool InsideTrashFiles(const std::string& canonicalPath);

} // namespace quorvel::platform
