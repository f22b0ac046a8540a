#include "ui/CloseOnRequest.h"

#include "platform/TerminationRequests.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

namespace quorvel {

namespace {

void CloseWhenNoDialogIsOpen(QWidget* window) {
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(200, window, [window] { CloseWhenNoDialogIsOpen(window); });
        return;
    }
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
