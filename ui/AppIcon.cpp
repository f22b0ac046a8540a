#include "ui/AppIcon.h"

#include <QApplication>

// The resource lives in a static library: it must be registered by hand.
static void InitAppIconResource() {
    Q_INIT_RESOURCE(AppIcon);
}

namespace quorvel {

QIcon BuiltInAppIcon() {
    InitAppIconResource();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/quorvel/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}

void SetDesktopIdentity() {
    const QString id = QString::fromLatin1(DesktopId);
    QGuiApplication::setDesktopFileName(id);
    QApplication::setWindowIcon(QIcon::fromTheme(id, BuiltInAppIcon()));
}

} // namespace quorvel
