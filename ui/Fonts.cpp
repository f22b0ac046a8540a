/*
 * Builds the window and header fonts as family lists: their own families first, then the installed
 * Simplified Chinese families as fallbacks. CjkFallbackFamilies puts the preferred names that are
 * installed first, in their listed order, then every other installed family, without repeats.
 */
#include "ui/Fonts.h"

#include <QFontDatabase>

namespace quorvel {

QStringList CjkFallbackFamilies() {
    static const QStringList preferred = {
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Noto Sans SC"),        QStringLiteral("Source Han Sans SC"),
        QStringLiteral("WenQuanYi Zen Hei"),   QStringLiteral("AR PL UMing CN"),
        QStringLiteral("Droid Sans Fallback"),
    };
    const QStringList present = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    QStringList result;
    // A preferred name that is not installed is skipped.
    for (const QString& family : preferred)
        if (present.contains(family)) result << family;
    for (const QString& family : present)
        if (!result.contains(family)) result << family;
    return result;
}

namespace {

QFont FontOf(const QStringList& own) {
    QFont font;
    font.setFamilies(own + CjkFallbackFamilies());
    return font;
}

} // namespace

QFont WindowFont() {
    QFont font = FontOf({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")});
    // Pixel size keeps the window font at 13 pixels on any screen; the header's point size scales
    // with the screen's resolution.
    font.setPixelSize(13);
    return font;
}

QFont HeaderFont() {
    QFont font = FontOf({QStringLiteral("Tahoma")});
    font.setPointSize(10);
    return font;
}

} // namespace quorvel
