// Our own small properties window for one file of the results list, shown
// when no file manager answers for its properties (see ShellCommands.h):
// name, folder, size, modification time, permissions, owner and group, each
// in a read-only field a keyboard and a screen reader can reach. A file that
// is gone by now is said so in plain words. The window only shows what it is
// given; reading the file is the caller's work, off the window's thread.
#pragma once

#include "platform/ItemProperties.h"

#include <QDialog>
#include <string>

class QFormLayout;

namespace quorvel {

class TFilePropertiesDialog final : public QDialog {
    Q_OBJECT

  public:
    // `readError` is 0 when `properties` hold what was read of `fullPath`,
    // otherwise the errno of the read (ENOENT: the file is gone).
    TFilePropertiesDialog(const std::string& fullPath, const platform::TItemProperties& properties,
                          int readError, QWidget* parent = nullptr);

    const std::string& FullPath() const { return fullPath_; }

  private:
    void AddField(const QString& caption, const char* objectName, const QString& text);

    std::string fullPath_;
    QFormLayout* form_ = nullptr;
};

} // namespace quorvel
