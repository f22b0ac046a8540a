/*
 * Opens addresses on a pool thread and turns a failure into a message box. The box shows the bare
 * address or mail recipient, and it is posted back to the UI thread's event loop.
 */
#include "ui/LinkOpener.h"

#include "common/MessageBoxes.h"
#include "platform/DesktopShell.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

namespace quorvel {

// A mailto address loses its scheme in the text, so only the recipient is offered for copying.
QString UnopenedLinkMessage(const std::string& address) {
    const QString text = QString::fromUtf8(address);
    static const QString mailto = QStringLiteral("mailto:");
    // The program's messages break lines with LF CR.
    if (text.startsWith(mailto))
        return QStringLiteral("No mail program could be started.\n\rWrite to this address:\n\r") +
               text.mid(mailto.size());
    return QStringLiteral("No web browser could be started.\n\rOpen this address in one:\n\r") + text;
}

// The global pool, because the application waits for it before it ends.
void OpenLink(QWidget* parent, const std::string& address) {
    // The QPointer becomes null if the widget is destroyed while the opener is still working.
    const QPointer<QWidget> owner(parent);
    QThreadPool::globalInstance()->start([owner, address] {
        // A zero result from the opener ends the task with no box.
        if (platform::OpenAddress(address) == 0) return;
        QCoreApplication* application = QCoreApplication::instance();
        // Without an application instance there is no event loop to post the box to, so the
        // failure stays silent.
        if (!application) return;
        // Queued to the application object, so the lambda runs on the UI thread in its event loop,
        // not on the pool thread.
        QMetaObject::invokeMethod(
            application,
            [owner, address] {
                // The pointer is checked here, on the UI thread, where the widget cannot be
                // destroyed between the check and the call.
                if (owner) ShowCopyableInformationBox(owner, UnopenedLinkMessage(address));
            },
            Qt::QueuedConnection);
    });
}

} // namespace quorvel
