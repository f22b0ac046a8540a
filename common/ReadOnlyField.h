// A read-only line edit as a screen reader should meet it: a text field it
// can read, move through and select in, never announced as editable. Qt's
// own interface calls every line edit editable, read-only ones too (it sets
// both states), and the desktop's accessibility bridge passes "editable" on.
//
// Threading: UI thread only.
#pragma once

class QLineEdit;

namespace quorvel {

// Gives `edit` the read-only interface, in place of one Qt made already.
// Call before a screen reader can have met the edit (right after the form is
// set up). The edit should stay read-only.
void MarkReadOnlyForAccessibility(QLineEdit* edit);

} // namespace quorvel
