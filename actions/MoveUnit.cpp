/*
 * Runs the move dialog, which asks for the folder the marked files go to. It starts from the
 * Documents folder and keeps whatever was typed last. The folder can be typed into the edit or
 * picked with a folder browser that opens at the edit's folder. Each showing rewrites the count
 * question and recentres the dialog. OK writes the edit's text, in the local file-name encoding,
 * to the shared TGlobalState.
 */
#include "actions/MoveUnit.h"

#include "actions/DialogPlacement.h"
#include "actions/loops/FileActionCommands.h"
#include "platform/FileSystem.h"
#include "ui_MoveUnit.h"

#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

namespace quorvel {

TMoveForm::TMoveForm(TGlobalState& globals, QWidget* parent)
    : QDialog(parent, FixedDialogFlags), globals_(globals), ui(new Ui::TMoveForm) {
    ui->setupUi(this);
    QFont note = ui->Label2->font();
    // A pixel-sized font reports a positive pixelSize and shrinks by 2 pixels. A point-sized one
    // reports -1 there and shrinks by 1 point instead, e.g. 10 pt to 9 pt.
    if (note.pixelSize() > 0)
        note.setPixelSize(note.pixelSize() - 2);
    else
        note.setPointSizeF(note.pointSizeF() - 1);
    ui->Label2->setFont(note);
    QPalette red = ui->Label2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui->Label2->setPalette(red);
    connect(ui->SelectDirectoryButton, &QPushButton::clicked, this, &TMoveForm::SelectDirectoryButtonClick);
    connect(ui->OKButton, &QPushButton::clicked, this, &TMoveForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TMoveForm::CancelButtonClick);
    FormCreate();
}

TMoveForm::~TMoveForm() {
    delete ui;
}

void TMoveForm::FormCreate() {
    // Empty when the desktop names no Documents folder.
    ui->DirectoryEdit->setText(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void TMoveForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void TMoveForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TMoveForm::FormShow() {
    // The edit keeps the folder of the last use.
    ui->DelCountLabel->setText(QString::fromStdString(ActionCountQuestion("move", globals_.ActionFileCount)));
    adjustSize();
    CentreOnScreen(this);
}

void TMoveForm::SelectDirectoryButtonClick() {
    QString start = ui->DirectoryEdit->text();
    // An empty edit, as when no Documents folder was found, falls back to the folder
    // GetDriveFolder gives for 0.
    if (start.isEmpty()) start = QFile::decodeName(QByteArray::fromStdString(platform::GetDriveFolder(0)));
    QFileDialog browser(this, QString::fromLatin1(BrowserTitle), start);
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    if (browser.exec() != QDialog::Accepted) return;
    const QStringList chosen = browser.selectedFiles();
    // A cancelled browser or an empty pick leaves the edit as it was.
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    if (chosen.first() != ui->DirectoryEdit->text()) ui->DirectoryEdit->setText(chosen.first());
}

void TMoveForm::OKButtonClick() {
    globals_.DialogAccepted = 1;
    // The text is passed on as typed, with no check that the folder exists. encodeName turns it
    // into the local 8-bit file-name encoding.
    globals_.DialogPath = QFile::encodeName(ui->DirectoryEdit->text()).toStdString();
    accept();
}

void TMoveForm::CancelButtonClick() {
    globals_.DialogAccepted = 0;
    reject();
}

} // namespace quorvel
