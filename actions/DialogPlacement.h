// The file-action dialogs open in the middle of the screen, whatever window
// is behind them.
#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quorvel {

inline void CentreOnScreen(QWidget* dialog) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog->move(frame.topLeft());
}

// A dialog with a title and a close box that the user cannot resize.
inline constexpr Qt::WindowFlags FixedDialogFlags =
    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace quorvel
