/*
 * Shows modal boxes closed by one OK button: each public function passes its icon and caption to
 * one helper, which waits until the box is dismissed.
 */
#include "ui/MessageBoxes.h"

#include <QMessageBox>

namespace quorvel {
namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& message) {
    QString shown = message;
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    QMessageBox box(icon, caption, shown, QMessageBox::Ok, parent);
    // Plain text, so a message that looks like markup is shown as typed.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
    ShowBox(parent, QMessageBox::Critical, QStringLiteral("Error"), message);
}

void ShowInformationBox(QWidget* parent, const QString& message) {
    ShowBox(parent, QMessageBox::Information, QStringLiteral("Information"), message);
}

} // namespace quorvel
