/*
 * Edits one entry of TMaskForm's list. The constructor registers the dialog with the mask form,
 * which runs it modally. Each show the program asks for resets the title, the button caption and
 * the fields from MaskEditMode and the mask form's selected entry. OK checks the mask and builds
 * the entry, then either rewrites the selected item or inserts a new one in sorted place, and
 * accepts.
 */
#include "settings/EditMaskUnit.h"

#include "common/MessageBoxes.h"
#include "engine/TextHelpers.h"
#include "settings/MaskUnit.h"
#include "settings/Masks.h"
#include "ui_EditMaskUnit.h"

#include <QListWidget>
#include <QShowEvent>

namespace quorvel {

namespace {

// The first selected item of the mask form's list, or null when none is selected.
QListWidgetItem* SelectedEntry(const TMaskForm& form) {
    const QList<QListWidgetItem*> selected = form.CheckList()->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void ShowError(QWidget* parent, const QString& message) {
    ShowErrorBox(parent, message);
}

} // namespace

TEditMaskForm::TEditMaskForm(TGlobalState& globals, TMaskForm& maskForm, QWidget* parent)
    : QDialog(parent), globals_(globals), maskForm_(maskForm), ui(new Ui::TEditMaskForm) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A fixed dialog border; larger only when the font needs it.
    setFixedSize(sizeHint().expandedTo(QSize(331, 125)));
    connect(ui->OKButton, &QPushButton::clicked, this, &TEditMaskForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TEditMaskForm::CancelButtonClick);
    // Without this registration, ShowEditMaskForm on the mask form shows nothing.
    maskForm_.SetEditMaskForm(this);
}

TEditMaskForm::~TEditMaskForm() {
    delete ui;
}

void TEditMaskForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void TEditMaskForm::showEvent(QShowEvent* event) {
    // Shows that come from the window system, such as restoring a minimised window, skip FormShow,
    // so the text already typed survives.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TEditMaskForm::FormShow() {
    const QListWidgetItem* selected = SelectedEntry(maskForm_);
    // Edit mode with no selected entry falls back to adding.
    if (globals_.MaskEditMode == 1 && selected) {
        setWindowTitle(QStringLiteral("Edit File Mask"));
        ui->OKButton->setText(QStringLiteral("Edit"));
        ui->MaskEdit->setText(MaskOf(selected->text()));
        ui->DescriptionEdit->setText(DescriptionOf(selected->text()));
    } else {
        setWindowTitle(QStringLiteral("Add File Mask"));
        ui->OKButton->setText(QStringLiteral("Add"));
        ui->MaskEdit->clear();
        ui->DescriptionEdit->clear();
    }
    ui->MaskEdit->setFocus();
}

void TEditMaskForm::OKButtonClick() {
    const QString mask = ui->MaskEdit->text();
    if (HasForbiddenMaskChar(mask)) {
        ShowError(this, ForbiddenMaskMessage());
        return;
    }
    // A mask of spaces only is refused; either error keeps the dialog open with its text.
    if (Trimmed(mask.toStdString()).empty()) {
        ShowError(this, EmptyMaskMessage.toString());
        return;
    }
    const QString entry = ComposeMaskEntry(ui->DescriptionEdit->text(), mask);
    QListWidgetItem* selected = SelectedEntry(maskForm_);
    if (globals_.MaskEditMode == 1 && selected)
        maskForm_.SetEntryText(selected, entry);
    else
        maskForm_.AddEntry(entry);
    accept();
}

void TEditMaskForm::CancelButtonClick() {
    reject();
}

} // namespace quorvel
