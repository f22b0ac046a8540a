#include "ui/CloseOnRequest.h"

#include "platform/TerminationRequests.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

namespace quorvel {

namespace {

// The answer that does least when the program must end: Abort where a box
// offers it (a loop over files stops), else what its close box answers (No,
// Cancel, OK); any other dialog is closed as by its close box, which cancels.
void AnswerToEnd(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (QAbstractButton* abort = box->button(QMessageBox::Abort)) {
            abort->click();
            return;
        }
        if (box->close()) return;
        // A box without an escape answer ignores its close box.
        const QList<QAbstractButton*> buttons = box->buttons();
        if (!buttons.isEmpty()) buttons.first()->click();
        return;
    }
    modal->close();
}

// The request stands until the window is gone: a close that waits for a
// search to wind down is asked again, and a box the close itself shows (a
// settings file that cannot be written) is answered too.
void CloseWhenNoDialogIsOpen(QWidget* window) {
    if (!window->isVisible()) return;
    QTimer::singleShot(50, window, [window] { CloseWhenNoDialogIsOpen(window); });
    if (QWidget* modal = QApplication::activeModalWidget())
        AnswerToEnd(modal);
    else
        window->close();
}

} // namespace

void CloseOnTerminationRequests(QWidget* window) {
    const int requests = platform::WatchTerminationRequests();
    if (requests < 0) return;
    auto* notifier = new QSocketNotifier(requests, QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [requests, window] {
        if (platform::TakeTerminationRequests(requests)) CloseWhenNoDialogIsOpen(window);
    });
}

} // namespace quorvel
