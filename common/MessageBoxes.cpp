#include "common/MessageBoxes.h"

#include <QMessageBox>

namespace quorvel {
namespace {

int ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& message,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
    QString shown = message;
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    QMessageBox box(icon, caption, shown, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
    ShowBox(parent, QMessageBox::Critical, QStringLiteral("Error"), message);
}

void ShowInformationBox(QWidget* parent, const QString& message) {
    ShowBox(parent, QMessageBox::Information, QStringLiteral("Information"), message);
}

bool ShowConfirmationBox(QWidget* parent, const QString& message) {
    return ShowBox(parent, QMessageBox::Question, QStringLiteral("Confirm"), message,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

} // namespace quorvel
