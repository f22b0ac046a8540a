#include "results/ShellCommands.h"

#include "platform/DesktopShell.h"
#include "platform/ItemProperties.h"
#include "results/FilePropertiesDialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

namespace quorvel {

// The global pool, because the application waits for it before it ends: a
// call still waiting for the bus then finishes instead of being cut off.
void OpenContainingFolder(const std::string& folder) {
    QThreadPool::globalInstance()->start([folder] { platform::OpenFolder(folder); });
}

void OpenWithAssociatedProgram(const std::string& fullPath) {
    platform::OpenWithDefaultApplication(fullPath);
}

void ShowFileProperties(QWidget* parent, const std::string& fullPath) {
    const QPointer<QWidget> owner(parent);
    const bool owned = parent != nullptr;
    QThreadPool::globalInstance()->start([owner, owned, fullPath] {
        if (platform::ShowItemProperties(fullPath) == 0) return;
        // Read here too: a stat or an owner lookup can wait on a slow disk or
        // a directory service.
        platform::TItemProperties properties;
        const int readError = platform::ReadItemProperties(fullPath, properties);
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        QMetaObject::invokeMethod(
            application,
            [owner, owned, fullPath, properties, readError] {
                if (owned && !owner) return;
                auto* dialog = new TFilePropertiesDialog(fullPath, properties, readError, owner.data());
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->show();
                dialog->raise();
                dialog->activateWindow();
            },
            Qt::QueuedConnection);
    });
}

} // namespace quorvel
