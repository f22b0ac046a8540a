// The lock that marks a reference folder in the folder list and its files in
// the results list: one picture, so the two read as one thing.
#pragma once

#include <QIcon>

namespace quorvel {

// The desktop theme's lock when it has one, else a drawn one. Needs the
// application object.
QIcon ReferencePicture();

} // namespace quorvel
