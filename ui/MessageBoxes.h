// The three kinds of message box the program shows, each with its own caption
// and a fixed set of buttons.
#pragma once

#include <QString>

class QWidget;

namespace quorvel {

void ShowErrorBox(QWidget* parent, const QString& message);
void ShowInformationBox(QWidget* parent, const QString& message);

} // namespace quorvel
