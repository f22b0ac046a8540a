/*
 * Every public box goes through ShowBox. It turns LF CR pairs into single breaks, forces plain
 * text, optionally makes the text selectable, sets the default and escape buttons when they are
 * given, and runs the box modally, returning the button that was pressed.
 */
#include "common/MessageBoxes.h"

#include <QMessageBox>

namespace quorvel {
namespace {

int ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& message,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
            QMessageBox::StandardButton escapeButton = QMessageBox::NoButton, bool selectable = false) {
    QString shown = message;
    // Only the LF CR order is merged into one break; a lone "\n" stays as it is, and so does
    // "\r\n".
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    QMessageBox box(icon, caption, shown, buttons, parent);
    // Plain text stops a file name that looks like markup from being drawn as markup.
    box.setTextFormat(Qt::PlainText);
    if (selectable) box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // NoButton means "not given": Qt's own choice of default or escape button is left alone.
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    if (escapeButton != QMessageBox::NoButton) box.setEscapeButton(escapeButton);
    // Blocks until the box is closed and returns the StandardButton that the callers compare
    // against.
    return box.exec();
}

} // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
    ShowBox(parent, QMessageBox::Critical, QStringLiteral("Error"), message);
}

void ShowInformationBox(QWidget* parent, const QString& message) {
    ShowBox(parent, QMessageBox::Information, QStringLiteral("Information"), message);
}

void ShowCopyableInformationBox(QWidget* parent, const QString& message) {
    ShowBox(parent, QMessageBox::Information, QStringLiteral("Information"), message, QMessageBox::Ok,
            QMessageBox::NoButton, QMessageBox::NoButton, true);
}

bool ShowAbortableErrorBox(QWidget* parent, const QString& message) {
    // Escape and the close box answer OK: only a deliberate Abort ends a loop.
    return ShowBox(parent, QMessageBox::Critical, QStringLiteral("Error"), message,
                   QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Ok,
                   QMessageBox::Ok) == QMessageBox::Abort;
}

bool ShowConfirmationBox(QWidget* parent, const QString& message) {
    return ShowBox(parent, QMessageBox::Question, QStringLiteral("Confirm"), message,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

} // namespace quorvel
