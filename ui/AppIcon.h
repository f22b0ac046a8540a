// The program's face on the desktop: its icon, drawn in packaging/ and built
// into the program in the sizes of the icon theme, and the name of its
// desktop entry, by which a desktop matches the window to the entry.
#pragma once

#include <QIcon>
#include <QString>

namespace quorvel {

// The reverse-DNS name of the desktop entry, the icon and the metainfo.
inline constexpr const char* DesktopId = "io.github.quorvel.Quorvel";

// The built-in icon, 16 to 256 pixels.
QIcon BuiltInAppIcon();

// Gives every window of the program the icon (the icon theme's, where it has
// one by that name, else the built-in one) and names the desktop entry. Call
// once the QApplication exists and before the first window is shown.
void SetDesktopIdentity();

} // namespace quorvel
