/*
 * Builds a read-only properties window from a path and properties that were already read. A status
 * line comes first when the read failed, then caption and field rows that AddField adds to form_.
 * Name and folder come from splitting the path at its last slash and are always shown. Size, time,
 * permissions, owner and group appear only when readError is 0. Sizes and dates follow the system
 * locale.
 */
#include "results/FilePropertiesDialog.h"

#include "common/DateText.h"
#include "common/ReadOnlyField.h"
#include "engine/TextHelpers.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>

namespace quorvel {
namespace {

// Turns native bytes into text the way Qt decodes file names.
QString Shown(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The short form from SizeToStr, followed by the exact byte count in parentheses; both use the
// system locale's thousand separator and decimal point.
QString SizeText(int64_t size) {
    const QLocale locale = QLocale::system();
    LocaleFormat format;
    format.ThousandSeparator = locale.groupSeparator().toStdString();
    format.DecimalSeparator = locale.decimalPoint().toStdString();
    return QString::fromStdString(SizeToStr(size, format) + " (" + FormatCount(size, format) + " bytes)");
}

// As the results list writes a date, with the time always shown.
QString TimeText(int64_t secondsSinceEpoch) {
    // The same locale format as the results list, but with both its date format and its time
    // format applied.
    const TDateTimeFormat format = TDateTimeFormat::FromLocale(QLocale::system());
    // The seconds are taken as a moment since the epoch and shown in local time.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch);
    return format.Locale.toString(when.date(), format.DateFormat) + u' ' +
           format.Locale.toString(when.time(), format.TimeFormat);
}

QString IdText(const std::string& name, uint32_t id) {
    // With no name, only the number shows: id 1000 gives "1000", while a name gives that name
    // followed by " (1000)".
    return name.empty() ? QString::number(id) : Shown(name) + QStringLiteral(" (%1)").arg(id);
}

} // namespace

TFilePropertiesDialog::TFilePropertiesDialog(const std::string& fullPath,
                                             const platform::TItemProperties& properties, int readError,
                                             QWidget* parent)
    : QDialog(parent), fullPath_(fullPath) {
    setObjectName(QStringLiteral("FilePropertiesDialog"));
    setWindowTitle(QCoreApplication::translate("TFilePropertiesDialog", "文件属性"));

    auto* layout = new QVBoxLayout(this);
    if (readError != 0) {
        // ENOENT gets its own plain wording; any other errno is explained by the system's text for
        // it.
        const QString text = readError == ENOENT
                                 ? QStringLiteral("This file no longer exists.")
                                 : QStringLiteral("The file's details cannot be read: %1.")
                                       .arg(QString::fromStdString(platform::ErrorText(readError)));
        auto* status = new QLabel(text, this);
        status->setObjectName(QStringLiteral("StatusLabel"));
        status->setWordWrap(true);
        // Focusable, so that a screen reader reaches it with the fields.
        status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        status->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(status);
    }

    form_ = new QFormLayout;
    form_->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->addLayout(form_);
    // Splits at the last slash: "/a/b.txt" gives the name "b.txt" and the folder "/a/", trailing
    // slash kept; a path with no slash is all name and has an empty folder.
    const size_t slash = fullPath.rfind('/');
    const std::string name = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
    AddField(QCoreApplication::translate("TFilePropertiesDialog", "名称:"), "NameEdit", Shown(name));
    AddField(QCoreApplication::translate("TFilePropertiesDialog", "文件夹:"), "FolderEdit", Shown(folder));
    // Only a successful read fills these fields; after a failure the properties are not shown.
    if (readError == 0) {
        AddField(QCoreApplication::translate("TFilePropertiesDialog", "大小:"), "SizeEdit",
                 SizeText(properties.Size));
        AddField(QCoreApplication::translate("TFilePropertiesDialog", "修改时间:"), "ModifiedEdit",
                 TimeText(properties.ModifiedSeconds));
        AddField(QCoreApplication::translate("TFilePropertiesDialog", "权限:"), "PermissionsEdit",
                 QStringLiteral("%1 (%2)").arg(QString::fromStdString(platform::ModeText(properties.Mode)),
                                               QString::fromStdString(platform::ModeOctal(properties.Mode))));
        AddField(QCoreApplication::translate("TFilePropertiesDialog", "所有者:"), "OwnerEdit",
                 IdText(properties.OwnerName, properties.Owner));
        AddField(QCoreApplication::translate("TFilePropertiesDialog", "组:"), "GroupEdit",
                 IdText(properties.GroupName, properties.Group));
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QCoreApplication::translate("TFilePropertiesDialog", "关闭"));
    close->setObjectName(QStringLiteral("CloseButton"));
    // Close is the default button, so Enter closes. Both Enter and Escape lead to reject through
    // the rejected signal.
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    setMinimumWidth(420);
    // The keyboard starts on Close; the fields are reached with Tab.
    close->setFocus();
}

// Each row is a read-only line edit that can still take focus and be selected, so its text can be
// copied and read aloud.
void TFilePropertiesDialog::AddField(const QString& caption, const char* objectName, const QString& text) {
    auto* field = new QLineEdit(text, this);
    field->setObjectName(QLatin1String(objectName));
    field->setReadOnly(true);
    MarkReadOnlyForAccessibility(field);
    // A long path then shows its beginning rather than its end.
    field->setCursorPosition(0);
    auto* label = new QLabel(caption, this);
    label->setBuddy(field); // the field's name for a screen reader
    form_->addRow(label, field);
}

} // namespace quorvel
