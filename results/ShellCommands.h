// The context menu's three shell commands on a file of the results list, as
// the window calls them. None waits for the desktop on the window's thread,
// and none reports a failure: whatever the desktop shows is all the user
// sees, except that file properties fall back to our own window when no file
// manager answers. Call on the UI thread.
#pragma once

#include <string>

class QWidget;

namespace quorvel {

// Shows the folder (a PathList entry) in the file manager, or opens it with
// the default application for folders.
void OpenContainingFolder(const std::string& folder);

// Opens the file with the default application for its type.
void OpenWithAssociatedProgram(const std::string& fullPath);

// Asks the file manager for its properties window; when none answers, shows
// a TFilePropertiesDialog (non-modal, deleted on close) with `parent` as its
// parent. Nothing is shown when `parent` was given and is destroyed before
// the answer comes.
void ShowFileProperties(QWidget* parent, const std::string& fullPath);

} // namespace quorvel
