// The three kinds of message box the program shows, each with its own caption
// and a fixed set of buttons.
#pragma once

#include <QString>

class QWidget;

namespace quorvel {

// The messages break their lines with LF CR; a box shows each such pair as one
// break (Qt would draw two) and shows the text as plain text, never as markup,
// since messages may hold file names.
void ShowErrorBox(QWidget* parent, const QString& message);
void ShowInformationBox(QWidget* parent, const QString& message);
// The same, with a text the user can select and copy (an address to take
// elsewhere).
void ShowCopyableInformationBox(QWidget* parent, const QString& message);
// An error in a loop over files: OK and Abort, OK the default; true for Abort.
bool ShowAbortableErrorBox(QWidget* parent, const QString& message);
// Yes and No, Yes the default; true for Yes.
bool ShowConfirmationBox(QWidget* parent, const QString& message);

} // namespace quorvel
