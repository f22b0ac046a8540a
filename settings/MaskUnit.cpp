#include "settings/MaskUnit.h"

#include "engine/TextHelpers.h"
#include "platform/TextCompare.h"
#include "settings/EditMaskUnit.h"
#include "settings/Masks.h"
#include "settings/SettingsLocation.h"
#include "ui_MaskUnit.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QShowEvent>

namespace quorvel {

namespace {

void SetTicked(QListWidgetItem* item, bool ticked) {
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

bool IsTicked(const QListWidgetItem* item) {
    return item->checkState() == Qt::Checked;
}

} // namespace

TMaskForm::TMaskForm(TGlobalState& globals, QWidget* parent)
    : QDialog(parent), globals_(globals), ui(new Ui::TMaskForm) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A fixed dialog border; larger only when the font needs it.
    setFixedSize(sizeHint().expandedTo(QSize(434, 297)));
    AddEntry(AnyFileEntry.toString());
    AddEntry(QStringLiteral("JPEG Images | *.jpg"));

    connect(ui->OKButton, &QPushButton::clicked, this, &TMaskForm::OKButtonClick);
    connect(ui->AddMaskButton, &QPushButton::clicked, this, &TMaskForm::AddMaskButtonClick);
    connect(ui->EditMaskButton, &QPushButton::clicked, this, &TMaskForm::EditMaskButtonClick);
    connect(ui->DeleteMaskButton, &QPushButton::clicked, this, &TMaskForm::DeleteMaskButtonClick);
    connect(ui->TntCheckListBox1, &QListWidget::itemSelectionChanged, this,
            &TMaskForm::TntCheckListBox1Click);
    connect(ui->TntCheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!settingChecks_) TntCheckListBox1ClickCheck(item);
    });
    TntCheckListBox1Click();
}

TMaskForm::~TMaskForm() {
    delete ui;
}

QListWidget* TMaskForm::CheckList() const {
    return ui->TntCheckListBox1;
}

std::string TMaskForm::MaskFilePath() {
    return SettingsFilePath(MaskFileName);
}

int TMaskForm::AddEntry(const QString& text) {
    QListWidget* list = ui->TntCheckListBox1;
    const std::string key = text.toStdString();
    int row = 0;
    while (row < list->count() &&
           platform::CompareTextIgnoreCase(list->item(row)->text().toStdString(), key) <= 0)
        ++row;
    auto* item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    const bool wasSetting = settingChecks_;
    settingChecks_ = true;
    item->setCheckState(Qt::Unchecked);
    list->insertItem(row, item);
    settingChecks_ = wasSetting;
    return row;
}

void TMaskForm::SetEntryText(QListWidgetItem* item, const QString& text) {
    settingChecks_ = true;
    item->setText(text);
    settingChecks_ = false;
}

QStringList TMaskForm::Entries() const {
    QStringList entries;
    for (int i = 0; i < ui->TntCheckListBox1->count(); ++i)
        entries << ui->TntCheckListBox1->item(i)->text();
    return entries;
}

QStringList TMaskForm::TickedMasks() const {
    QStringList masks;
    for (int i = 0; i < ui->TntCheckListBox1->count(); ++i) {
        const QListWidgetItem* item = ui->TntCheckListBox1->item(i);
        if (IsTicked(item)) masks << MaskOf(item->text());
    }
    return masks;
}

void TMaskForm::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TMaskForm::FormShow() {
    QListWidget* list = ui->TntCheckListBox1;
    QStringList lines;
    const MaskFileRead read = ReadMaskFile(MaskFilePath(), lines);
    maskFileUnreadable_ = read == MaskFileRead::Unreadable;
    if (read == MaskFileRead::Read) {
        list->clear();
        for (const QString& entry : UsableMaskEntries(lines))
            AddEntry(entry);
        AddEntry(AnyFileEntry.toString());
    }
    TntCheckListBox1Click();

    if (!fileTypesEdit_) return;
    settingChecks_ = true;
    const QString text = fileTypesEdit_->text() + u'|';
    QString collected;
    for (const QChar c : text) {
        if (c != u'|') {
            collected += c;
            continue;
        }
        const QString mask = QString::fromStdString(Trimmed(collected.toStdString()));
        if (!mask.isEmpty()) {
            for (int i = 0; i < list->count(); ++i)
                if (MaskOf(list->item(i)->text()) == mask) SetTicked(list->item(i), true);
        }
        collected.clear();
    }
    settingChecks_ = false;
}

QString TMaskForm::FormClose() {
    // What could not be read may hold masks this list never saw.
    if (maskFileUnreadable_) return CannotReadMessage(MaskFilePath());
    if (WriteMaskFile(MaskFilePath(), Entries()) != 0) return CannotCreateMessage(MaskFilePath());
    return {};
}

void TMaskForm::done(int result) {
    const QString error = FormClose();
    QDialog::done(result);
    // Told once the dialog is gone; the mask text chosen with OK still holds.
    if (!error.isEmpty())
        QMessageBox::critical(parentWidget(), QStringLiteral("Error"), error, QMessageBox::Ok);
}

void TMaskForm::TntCheckListBox1Click() {
    const bool selected = !ui->TntCheckListBox1->selectedItems().isEmpty();
    ui->EditMaskButton->setEnabled(selected);
    ui->DeleteMaskButton->setEnabled(selected);
}

void TMaskForm::TntCheckListBox1ClickCheck(QListWidgetItem* item) {
    if (!item || !IsTicked(item)) return;
    QListWidget* list = ui->TntCheckListBox1;
    const bool anyFile = MaskOf(item->text()) == AnyFileMask;
    settingChecks_ = true;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* other = list->item(i);
        if (other == item) continue;
        if (anyFile || MaskOf(other->text()) == AnyFileMask) SetTicked(other, false);
    }
    settingChecks_ = false;
}

void TMaskForm::ShowEditMaskForm(uint8_t mode) {
    globals_.MaskEditMode = mode;
    if (editMaskForm_) editMaskForm_->exec();
    TntCheckListBox1Click();
}

void TMaskForm::AddMaskButtonClick() {
    ShowEditMaskForm(0);
}

void TMaskForm::EditMaskButtonClick() {
    ShowEditMaskForm(1);
}

void TMaskForm::DeleteMaskButtonClick() {
    const auto answer = QMessageBox::question(this, QStringLiteral("Confirm"),
                                              QStringLiteral("Please let me remove this ugly mask, Master?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        QListWidget* list = ui->TntCheckListBox1;
        const QList<QListWidgetItem*> selected = list->selectedItems();
        if (!selected.isEmpty()) delete selected.first();
        // The view moves the selection to a neighbour the user never chose;
        // a second press would remove it.
        list->selectionModel()->clear();
    }
    TntCheckListBox1Click();
}

void TMaskForm::OKButtonClick() {
    const QString maskText = TickedMasks().join(u'|');
    if (maskText.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("Please select at least one file mask"), QMessageBox::Ok);
        return;
    }
    if (fileTypesEdit_) fileTypesEdit_->setText(maskText);
    accept();
}

} // namespace quorvel
