/*
 * Supplies the lock icon: the desktop theme's "object-locked" icon when the theme has one,
 * otherwise a padlock painted here at 16, 24 and 32 pixels.
 */
#include "results/ReferencePicture.h"

#include <QPainter>
#include <QPixmap>

namespace quorvel {
namespace {

QPixmap DrawnLock(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out on a 16-unit grid and scaled to the side, so one drawing fills each
    // size.
    painter.scale(side / 16.0, side / 16.0);
    painter.setPen(QPen(QColor(80, 80, 80), 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(4.8, 1.5, 6.4, 9), 3.2, 3.2);
    painter.setPen(QPen(QColor(120, 84, 0), 1));
    painter.setBrush(QColor(222, 170, 30));
    painter.drawRoundedRect(QRectF(2.5, 7, 11, 8), 1.2, 1.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 60, 0));
    painter.drawEllipse(QPointF(8, 10.4), 1.3, 1.3);
    painter.drawRect(QRectF(7.5, 10.6, 1, 2.6));
    return pixmap;
}

} // namespace

QIcon ReferencePicture() {
    QIcon drawn;
    for (int side : {16, 24, 32})
        drawn.addPixmap(DrawnLock(side));
    // The drawn icon is only the fallback for when the theme has no lock.
    return QIcon::fromTheme(QStringLiteral("object-locked"), drawn);
}

} // namespace quorvel
