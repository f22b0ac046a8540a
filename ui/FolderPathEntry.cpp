/*
 * A line edit placed over the folder list and hidden until Begin opens it. An event filter on the
 * list keeps it at the viewport's foot through resizes. Enter emits PathEntered and leaves the
 * line open; Escape or a lasting loss of focus closes it through End.
 */
#include "ui/FolderPathEntry.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>

namespace quorvel {

TFolderPathEntry::TFolderPathEntry(QAbstractScrollArea* list) : QLineEdit(list), list_(list) {
    setObjectName(QStringLiteral("FolderPathEdit"));
    hide();
    list->installEventFilter(this);
}

void TFolderPathEntry::Begin(const QString& typed) {
    setText(typed);
    PlaceOverList();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void TFolderPathEntry::End() {
    const bool hadFocus = hasFocus();
    hide();
    clear();
    // Focus goes back to the list only if the line held it, so a close on focus-out leaves the
    // keyboard where the user moved it.
    if (hadFocus) list_->setFocus(Qt::OtherFocusReason);
}

void TFolderPathEntry::PlaceOverList() {
    const QRect area = list_->viewport()->geometry();
    const int height = sizeHint().height();
    // QRect's bottom is the last pixel row, hence the +1: a viewport spanning rows 0 to 199 with a
    // 24-pixel hint puts the line at y 176.
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

bool TFolderPathEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::Resize && isVisible()) PlaceOverList();
    return QLineEdit::eventFilter(watched, event);
}

void TFolderPathEntry::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The line stays open here; closing it after an accepted path is left to whoever handles
        // the signal.
        emit PathEntered(text());
        return;
    case Qt::Key_Escape:
        End();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void TFolderPathEntry::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A box or menu of our own takes the focus only for a moment.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) End();
}

} // namespace quorvel
