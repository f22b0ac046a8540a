// The subfolder names of one folder, for the window's drive tree. Names are
// native bytes in the order the file system returns them; hidden folders are
// included and symbolic links to folders count as folders, as a file manager
// shows them.
#pragma once

#include <string>
#include <vector>

namespace quorvel::platform {

// Appends the subfolder names of `folder` ("." and ".." left out) to `names`
// and returns how many were appended; 0 when the folder cannot be listed.
int ListSubfolders(const std::string& folder, std::vector<std::string>& names);

// True as soon as one subfolder of `folder` turns up; stops listing there.
bool HasSubfolder(const std::string& folder);

} // namespace quorvel::platform
