/*
 * A dialog listing "description | mask" entries with tick boxes; the ticked masks become the text
 * of fileTypesEdit_. Entries are kept in case-insensitive order as they are added. Each show the
 * program asks for reloads the list from the mask file when that file reads, always with the
 * any-file entry, and ticks the entries whose mask appears in that edit's text. done, which both
 * accept and reject reach, writes the list back. While settingChecks_ is set, changes made by code
 * skip the rule that ticking the any-file mask unticks the others and the reverse.
 */
#include "settings/MaskUnit.h"

#include "common/MessageBoxes.h"
#include "engine/TextHelpers.h"
#include "platform/TextCompare.h"
#include "settings/EditMaskUnit.h"
#include "settings/Masks.h"
#include "settings/SettingsLocation.h"
#include "ui_MaskUnit.h"

#include <QLineEdit>
#include <QSet>
#include <QShowEvent>
#include <algorithm>
#include <numeric>
#include <vector>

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
    // A list of a million masks is laid out a batch at a time, so the dialog
    // answers while it fills.
    ui->TntCheckListBox1->setLayoutMode(QListView::Batched);
    ui->TntCheckListBox1->setBatchSize(1000);
    // Starting entries, kept only when FormShow cannot load the mask file.
    AddEntry(AnyFileEntry.toString());
    AddEntry(QStringLiteral("JPEG Images | *.jpg"));

    connect(ui->OKButton, &QPushButton::clicked, this, &TMaskForm::OKButtonClick);
    connect(ui->AddMaskButton, &QPushButton::clicked, this, &TMaskForm::AddMaskButtonClick);
    connect(ui->EditMaskButton, &QPushButton::clicked, this, &TMaskForm::EditMaskButtonClick);
    connect(ui->DeleteMaskButton, &QPushButton::clicked, this, &TMaskForm::DeleteMaskButtonClick);
    connect(ui->TntCheckListBox1, &QListWidget::itemSelectionChanged, this,
            &TMaskForm::TntCheckListBox1Click);
    // itemChanged also fires for text changes and for ticks set by code; the guard lets only the
    // user's ticks through.
    connect(ui->TntCheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!settingChecks_) TntCheckListBox1ClickCheck(item);
    });
    // Nothing is selected yet, so Edit and Delete start disabled.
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

// The scan stops at the first entry that sorts after `text`, ignoring case, so an equal entry
// stays before the new one: adding "b" to "A", "c" puts it at row 1. The guard is restored rather
// than cleared, so a call made inside a guarded stretch leaves it guarded.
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

void TMaskForm::LoadEntries(const QStringList& entries) {
    // One-by-one insertion puts an entry after every entry that does not
    // sort after it, which is what a stable sort does, without its n² cost.
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(entries.size()));
    for (const QString& entry : entries)
        keys.push_back(entry.toStdString());
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) {
        return platform::CompareTextIgnoreCase(keys[a], keys[b]) < 0;
    });
    QListWidget* list = ui->TntCheckListBox1;
    // Earlier items and their ticks are discarded; the new items come in unticked.
    list->clear();
    for (const size_t i : order) {
        auto* item = new QListWidgetItem(entries.at(static_cast<qsizetype>(i)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        list->addItem(item);
    }
}

// setText raises itemChanged, hence the guard, which is cleared afterwards whatever it was before.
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

void TMaskForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void TMaskForm::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

// Only a Read result replaces the entries; otherwise the list keeps what it holds. An Unreadable
// result is remembered so that FormClose will not write over the file.
void TMaskForm::FormShow() {
    QListWidget* list = ui->TntCheckListBox1;
    QStringList lines;
    const MaskFileRead read = ReadMaskFile(MaskFilePath(), lines);
    maskFileUnreadable_ = read == MaskFileRead::Unreadable;
    settingChecks_ = true;
    // The any-file entry is appended so it is always present, sorted in with the rest.
    if (read == MaskFileRead::Read) LoadEntries(UsableMaskEntries(lines) << AnyFileEntry.toString());
    TntCheckListBox1Click();

    if (fileTypesEdit_) {
        QSet<QString> masks;
        // The extra '|' flushes the last piece: "*.jpg||*.png" yields "*.jpg" and "*.png", and the
        // empty piece is skipped.
        const QString text = fileTypesEdit_->text() + u'|';
        QString collected;
        for (const QChar c : text) {
            if (c != u'|') {
                collected += c;
                continue;
            }
            const QString mask = QString::fromStdString(Trimmed(collected.toStdString()));
            if (!mask.isEmpty()) masks.insert(mask);
            collected.clear();
        }
        for (int i = 0; i < list->count(); ++i)
            if (masks.contains(MaskOf(list->item(i)->text()))) SetTicked(list->item(i), true);
    }
    settingChecks_ = false;
}

QString TMaskForm::FormClose() {
    // What could not be read may hold masks this list never saw.
    if (maskFileUnreadable_) return CannotReadMessage(MaskFilePath());
    // A nonzero result from WriteMaskFile counts as a failure; an empty string means the list was
    // saved.
    if (WriteMaskFile(MaskFilePath(), Entries()) != 0) return CannotCreateMessage(MaskFilePath());
    return {};
}

void TMaskForm::done(int result) {
    const QString error = FormClose();
    QDialog::done(result);
    // Told once the dialog is gone; the mask text chosen with OK still holds.
    if (!error.isEmpty()) ShowErrorBox(parentWidget(), error);
}

void TMaskForm::TntCheckListBox1Click() {
    const bool selected = !ui->TntCheckListBox1->selectedItems().isEmpty();
    ui->EditMaskButton->setEnabled(selected);
    ui->DeleteMaskButton->setEnabled(selected);
}

// Reacts only to a tick being set. Ticking the any-file entry unticks every other entry, and
// ticking any other entry unticks each any-file entry.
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

// The mode is stored in the shared globals for the edit dialog to read. After the modal run the
// selection may differ, so the buttons are refreshed.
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
    if (ShowConfirmationBox(this, QStringLiteral("Please let me remove this ugly mask, Master?"))) {
        QListWidget* list = ui->TntCheckListBox1;
        const QList<QListWidgetItem*> selected = list->selectedItems();
        if (!selected.isEmpty()) delete selected.first();
        // The view moves the selection to a neighbour the user never chose;
        // a second press would remove it.
        list->selectionModel()->clear();
    }
    TntCheckListBox1Click();
}

// Masks are joined in list order with '|', for example "*.jpg|*.png"; accept then reaches done,
// which saves the list.
void TMaskForm::OKButtonClick() {
    const QString maskText = TickedMasks().join(u'|');
    if (maskText.isEmpty()) {
        ShowErrorBox(this, QStringLiteral("Please select at least one file mask"));
        return;
    }
    if (fileTypesEdit_) fileTypesEdit_->setText(maskText);
    accept();
}

} // namespace quorvel
