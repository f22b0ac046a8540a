/*
 * The export dialog writes its answer into the shared global state instead of returning it. OK
 * stores the accept flag and the file name as local file-name bytes. Cancel clears the flag. The
 * save-file dialog is a child of the form, so Qt deletes it with the form. Its title is set in
 * code, so it has to be set again on every language change, together with the generated captions.
 */
#include "export/ExportUnit.h"

#include "ui_ExportUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>

namespace quorvel {

TExportForm::TExportForm(TGlobalState& globals, QWidget* parent)
    : QDialog(parent), globals_(globals), ui(new Ui::TExportForm) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilters(
        {QStringLiteral("HTML files (*.htm*)"), QStringLiteral("Text files (*.txt)")});
    // A name typed without an extension gets ".html", so it goes to the HTML writer.
    SaveDialog1->setDefaultSuffix(QStringLiteral("html"));
    SetCodeCaptions();

    connect(ui->SelectFileButton, &QPushButton::clicked, this, &TExportForm::SelectFileButtonClick);
    connect(ui->OKButton, &QPushButton::clicked, this, &TExportForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TExportForm::CancelButtonClick);
}

TExportForm::~TExportForm() {
    delete ui;
}

void TExportForm::SetCodeCaptions() {
    // The title goes through translate, so a LanguageChange event can replace it.
    SaveDialog1->setWindowTitle(QCoreApplication::translate("TExportForm", "保存重复文件列表到文件:"));
}

void TExportForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi covers only the designer captions, so the code-set title has to be renewed
        // here too.
        SetCodeCaptions();
    }
    QDialog::changeEvent(event);
}

void TExportForm::SelectFileButtonClick() {
    if (SaveDialog1->exec() != QDialog::Accepted) return;
    const QStringList files = SaveDialog1->selectedFiles();
    // Only the first selected name is used, because the dialog is in save mode.
    if (!files.isEmpty()) ui->FileEdit->setText(files.first());
}

void TExportForm::OKButtonClick() {
    globals_.DialogAccepted = 1;
    // encodeName turns the edit text into the file system's byte form, which is what the exporter
    // opens.
    globals_.DialogPath = QFile::encodeName(ui->FileEdit->text()).toStdString();
    accept();
}

void TExportForm::CancelButtonClick() {
    globals_.DialogAccepted = 0;
    reject();
}

} // namespace quorvel
