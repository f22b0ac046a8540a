#include "settings/SettingsUnit.h"

#include "cache/ChecksumCache.h"
#include "common/MessageBoxes.h"
#include "engine/SearchDriver.h"
#include "settings/Language.h"
#include "ui_SettingsUnit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <cstring>

namespace quorvel {
namespace {

// The walk's bytes of a list entry beside its shown text, so that a folder
// whose name is not valid UTF-8 is excluded all the same.
constexpr int EntryRole = Qt::UserRole;

} // namespace

std::string ExclusionOfText(const QString& typed, const QString& home) {
    QString text = typed.trimmed();
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) text = home + text.mid(1);
    const std::string entry = QFile::encodeName(text).toStdString();
    if (IsExclusionPath(entry) && entry.front() != platform::PathSeparator) return {};
    return entry;
}

TSettingsForm::TSettingsForm(TGlobalState& state, QWidget* parent)
    : QDialog(parent), ui(new Ui::TSettingsForm), state_(state) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(403, 447);
    // The captions are Chinese: fall back to whichever CJK face is installed.
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")});
    font.setPixelSize(13);
    setFont(font);
    connect(ui->OKButton, &QPushButton::clicked, this, &TSettingsForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TSettingsForm::CancelButtonClick);
    connect(ui->ExclusionAddButton, &QPushButton::clicked, this, &TSettingsForm::ExclusionAddButtonClick);
    connect(ui->ExclusionBrowseButton, &QPushButton::clicked, this,
            &TSettingsForm::ExclusionBrowseButtonClick);
    connect(ui->ExclusionRemoveButton, &QPushButton::clicked, this,
            &TSettingsForm::ExclusionRemoveButtonClick);
    connect(ui->ClearCacheButton, &QPushButton::clicked, this, &TSettingsForm::ClearCacheButtonClick);
    ui->ExclusionsListBox->setIconSize(QSize(16, 16));
    ui->ExclusionEdit->installEventFilter(this);
    ui->ExclusionsListBox->installEventFilter(this);
}

TSettingsForm::~TSettingsForm() {
    delete ui;
}

void TSettingsForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TSettingsForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

bool TSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in a filled line adds it; in an empty one it is the dialog's OK.
        if (watched == ui->ExclusionEdit && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !ui->ExclusionEdit->text().trimmed().isEmpty()) {
            ExclusionAddButtonClick();
            return true;
        }
        if (watched == ui->ExclusionsListBox && key == Qt::Key_Delete) {
            ExclusionRemoveButtonClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSettingsForm::FormShow() {
    ui->SaveProgramStateCheck->setChecked(state_.SaveProgramState);
    (state_.CompareMode ? ui->ByteByByteRadioButton : ui->CRCRadioButton)->setChecked(true);
    // The items are in the order of the stored values.
    ui->LanguageBox->setCurrentIndex(static_cast<int>(AppliedLanguage()));
    ui->RememberChecksumsCheck->setChecked(state_.RememberChecksums);
    ui->CacheLimitEdit->setValue(state_.ChecksumCacheMiB);
    ui->ExclusionEdit->clear();
    ui->ExclusionsListBox->clear();
    for (const std::string& folder : state_.ExcludedFolders)
        AddExclusion(folder);
    for (const std::string& pattern : state_.ExcludedNames)
        AddExclusion(pattern);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TSettingsForm::OKButtonClick() {
    // A line typed but not yet added is meant to count.
    if (!ui->ExclusionEdit->text().trimmed().isEmpty() && !TakeTypedExclusion()) return;
    state_.ExcludedFolders.clear();
    state_.ExcludedNames.clear();
    const QListWidget* list = ui->ExclusionsListBox;
    for (int i = 0; i < list->count(); ++i) {
        std::string entry = list->item(i)->data(EntryRole).toByteArray().toStdString();
        (IsExclusionPath(entry) ? state_.ExcludedFolders : state_.ExcludedNames).push_back(std::move(entry));
    }
    state_.SaveProgramState = ui->SaveProgramStateCheck->isChecked();
    state_.CompareMode = ui->ByteByByteRadioButton->isChecked();
    state_.RememberChecksums = ui->RememberChecksumsCheck->isChecked();
    state_.ChecksumCacheMiB = ui->CacheLimitEdit->value();
    ApplyLanguage(static_cast<TLanguage>(ui->LanguageBox->currentIndex()));
    accept();
}

void TSettingsForm::CancelButtonClick() {
    reject();
}

// At once, not on OK: emptying a cache is not a setting to take back.
void TSettingsForm::ClearCacheButtonClick() {
    const std::string path = ChecksumCachePath(false);
    if (path.empty()) return;
    if (const int error = ClearChecksumCache(path))
        ShowErrorBox(this, QStringLiteral("Unable to clear the checksum cache: ") +
                               QString::fromLocal8Bit(std::strerror(error)));
}

void TSettingsForm::ExclusionAddButtonClick() {
    if (ui->ExclusionEdit->text().trimmed().isEmpty()) return;
    TakeTypedExclusion();
}

bool TSettingsForm::TakeTypedExclusion() {
    const std::string entry = ExclusionOfText(ui->ExclusionEdit->text(), QDir::homePath());
    if (entry.empty()) {
        QApplication::beep();
        ui->ExclusionEdit->setFocus();
        return false;
    }
    AddExclusion(entry);
    ui->ExclusionEdit->clear();
    return true;
}

void TSettingsForm::AddExclusion(const std::string& entry) {
    QListWidget* list = ui->ExclusionsListBox;
    const QByteArray bytes = QByteArray::fromStdString(entry);
    // Once is enough: a second copy would only have to be removed twice.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(EntryRole).toByteArray() == bytes) {
            list->setCurrentRow(i);
            return;
        }
    }
    auto* item = new QListWidgetItem(QFile::decodeName(bytes), list);
    item->setData(EntryRole, bytes);
    // Shows how the entry was read: a folder by its path, or a name pattern
    // (a blank of the same size, so that the texts line up).
    if (IsExclusionPath(entry)) {
        item->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    } else {
        QPixmap blank(list->iconSize());
        blank.fill(Qt::transparent);
        item->setIcon(QIcon(blank));
    }
}

void TSettingsForm::ExclusionBrowseButtonClick() {
    QString start = QDir::homePath();
    if (const QListWidgetItem* item = ui->ExclusionsListBox->currentItem();
        item && IsExclusionPath(item->data(EntryRole).toByteArray().toStdString()))
        start = item->text();
    QFileDialog browser(this, QCoreApplication::translate("TSettingsForm", "选择不搜索的文件夹"), start);
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    if (browser.exec() != QDialog::Accepted) return;
    const QStringList chosen = browser.selectedFiles();
    if (chosen.isEmpty() || !chosen.first().startsWith(u'/')) return;
    AddExclusion(QFile::encodeName(chosen.first()).toStdString());
}

void TSettingsForm::ExclusionRemoveButtonClick() {
    QListWidget* list = ui->ExclusionsListBox;
    const int row = list->currentRow();
    if (row < 0 || !list->item(row)->isSelected()) return;
    delete list->takeItem(row);
    // As in the folder list: a second Delete must not take an entry the
    // user never chose.
    list->selectionModel()->clear();
}

} // namespace quorvel
