// Fonts of the window. The captions are Simplified Chinese: every font asks
// for its own family first and then falls back to whichever CJK families the
// machine has, so the captions never turn into boxes.
#pragma once

#include <QFont>
#include <QStringList>

namespace quorvel {

// Families that can draw Simplified Chinese, the commonly found ones first.
QStringList CjkFallbackFamilies();

// "宋体" at 13 pixels, the font of the windows and dialogs.
QFont WindowFont();

// Tahoma at 10 points, for the white step titles.
QFont HeaderFont();

} // namespace quorvel
