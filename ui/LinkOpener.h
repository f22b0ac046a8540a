// Opening an address for the user (a web page, a mail link, the local help
// page): off the window's thread, since the opener's verdict takes a moment
// (platform/DesktopShell.h), and when no application starts for it, a box
// that gives the address to copy instead of nothing at all.
//
// Threading: call on the UI thread; the box comes later, from the event loop.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace quorvel {

// Opens `address`; a failure is shown in a box over `parent`, or not at all
// when `parent` is gone by then.
void OpenLink(QWidget* parent, const std::string& address);

// The box's text for an address nothing could be started for.
QString UnopenedLinkMessage(const std::string& address);

} // namespace quorvel
