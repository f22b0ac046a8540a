#include "ui/MessageBoxes.h"

#include <QMessageBox>

namespace quorvel {

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QStringLiteral("Error"), message, QMessageBox::Ok);
}

void ShowInformationBox(QWidget* parent, const QString& message) {
    QMessageBox::information(parent, QStringLiteral("Information"), message, QMessageBox::Ok);
}

} // namespace quorvel
