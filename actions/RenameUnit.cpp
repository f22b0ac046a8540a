/*
 * Runs the rename dialog, which asks whether the marked files get a prefix or a postfix and what
 * that affix is. Both radio buttons and the edit feed a sample label: RadioButtonClick sets the
 * heading and then calls PrefixEditChange, which rebuilds the sample. Showing the dialog reruns
 * that chain before rewriting the count question. OK checks the affix and writes the mode and the
 * encoded affix to the shared TGlobalState.
 */
#include "actions/RenameUnit.h"

#include "actions/DialogPlacement.h"
#include "actions/loops/FileActionCommands.h"
#include "common/MessageBoxes.h"
#include "engine/TextHelpers.h"
#include "ui_RenameUnit.h"

#include <QFile>

namespace quorvel {

TRenameForm::TRenameForm(TGlobalState& globals, QWidget* parent)
    : QDialog(parent, FixedDialogFlags), globals_(globals), ui(new Ui::TRenameForm) {
    ui->setupUi(this);
    // A mode change by mouse or by the arrow keys.
    for (QRadioButton* radio : {ui->PrefixRadioButton, ui->PostfixRadioButton})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on) RadioButtonClick();
        });
    connect(ui->PrefixEdit, &QLineEdit::textChanged, this, &TRenameForm::PrefixEditChange);
    connect(ui->OKButton, &QPushButton::clicked, this, &TRenameForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TRenameForm::CancelButtonClick);
}

TRenameForm::~TRenameForm() {
    delete ui;
}

void TRenameForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void TRenameForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TRenameForm::FormShow() {
    // The mode and affix survive between showings, so the heading and the sample are rebuilt from
    // them before the dialog appears.
    RadioButtonClick();
    ui->DelCountLabel->setText(
        QString::fromStdString(ActionCountQuestion("rename", globals_.ActionFileCount)));
    adjustSize();
    CentreOnScreen(this);
}

void TRenameForm::RadioButtonClick() {
    if (ui->PrefixRadioButton->isChecked())
        ui->MainLabel->setText(QStringLiteral("Rename Files with a Prefix:"));
    else if (ui->PostfixRadioButton->isChecked())
        ui->MainLabel->setText(QStringLiteral("Rename Files with a Postfix:"));
    PrefixEditChange();
}

void TRenameForm::PrefixEditChange() {
    const QString affix = ui->PrefixEdit->text();
    // With the affix "_old", prefix mode shows "_oldFilename.ext" and postfix mode shows
    // "Filename_old.ext".
    if (ui->PrefixRadioButton->isChecked())
        ui->RenameSampleLabel->setText(affix + QStringLiteral("Filename.ext"));
    else if (ui->PostfixRadioButton->isChecked())
        ui->RenameSampleLabel->setText(QStringLiteral("Filename") + affix + QStringLiteral(".ext"));
}

void TRenameForm::OKButtonClick() {
    const QString affix = ui->PrefixEdit->text();
    if (affix.isEmpty()) {
        ShowErrorBox(this, QStringLiteral("Please, enter a prefix."));
        return;
    }
    // The affix is checked in its encoded byte form, the same bytes that are then stored in
    // RenameAffix.
    const std::string bytes = QFile::encodeName(affix).toStdString();
    if (!IsValidFileName(bytes)) {
        ShowErrorBox(this, QString::fromUtf8(kNotAcceptableInNames.data(),
                                             static_cast<qsizetype>(kNotAcceptableInNames.size())));
        return;
    }
    // 2 for prefix, and 1 otherwise, which is postfix.
    globals_.DialogAccepted = ui->PrefixRadioButton->isChecked() ? 2 : 1;
    globals_.RenameAffix = bytes;
    accept();
}

void TRenameForm::CancelButtonClick() {
    globals_.DialogAccepted = 0;
    reject();
}

} // namespace quorvel
