/*
 * Runs the delete dialog, which asks whether the marked files go to the trash, are deleted for
 * good or are replaced by links, and of which link kind. The three icons act as extra click
 * targets for the choices through an event filter, and the link-kind panel follows the link
 * choice. Each showing rewrites the count question and recentres the dialog. OK and Cancel write
 * the answer into the shared TGlobalState before closing.
 */
#include "actions/DeleteUnit.h"

#include "actions/DialogPlacement.h"
#include "actions/loops/FileActionCommands.h"
#include "ui_DeleteUnit.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

namespace quorvel {

TDeleteForm::TDeleteForm(TGlobalState& globals, QWidget* parent)
    : QDialog(parent, FixedDialogFlags), globals_(globals), ui(new Ui::TDeleteForm) {
    ui->setupUi(this);
    connect(ui->OKButton, &QPushButton::clicked, this, &TDeleteForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TDeleteForm::CancelButtonClick);
    // Pixmap labels have no clicked signal, so eventFilter turns a left click on each icon into
    // the matching choice.
    ui->Image1->installEventFilter(this);
    ui->Image2->installEventFilter(this);
    ui->Image3->installEventFilter(this);
    // The kinds of link matter only when links are chosen.
    connect(ui->LinkRadio, &QRadioButton::toggled, ui->LinkKindsPanel, &QWidget::setEnabled);
    FormCreate();
}

TDeleteForm::~TDeleteForm() {
    delete ui;
}

void TDeleteForm::FormCreate() {
    // Here the files go to the freedesktop.org trash, not a recycle bin.
    ui->RecyclerRadio->setText(
        QStringLiteral("Move files to Trash \n(If this option is set for this drive)"));
    const int side = 32;
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_TrashIcon).pixmap(side, side));
    ui->Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    ui->Image3->setPixmap(style()->standardIcon(QStyle::SP_FileLinkIcon).pixmap(side, side));
    ui->HardLinkRadio->setChecked(true);
    // Disabled at creation. From then on, the LinkRadio toggled connection keeps it in step with
    // that button.
    ui->LinkKindsPanel->setEnabled(false);
    for (QLabel* note : {ui->CloneLabel, ui->HardLinkLabel, ui->SymlinkLabel})
        note->setForegroundRole(QPalette::PlaceholderText);
}

void TDeleteForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void TDeleteForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TDeleteForm::FormShow() {
    // The radio buttons keep the last choice.
    ui->DelCountLabel->setText(
        QString::fromStdString(ActionCountQuestion("delete", globals_.ActionFileCount)));
    // The count question changes length between showings, so the size is fitted first.
    // CentreOnScreen works from the frame geometry and would otherwise centre the old size.
    adjustSize();
    CentreOnScreen(this);
}

bool TDeleteForm::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on one of the three icons is taken, and it is consumed. Every
    // other event or widget goes on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui->Image1) {
            Image1Click();
            return true;
        }
        if (watched == ui->Image2) {
            Image2Click();
            return true;
        }
        if (watched == ui->Image3) {
            ui->LinkRadio->setChecked(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDeleteForm::Image1Click() {
    ui->RecyclerRadio->setChecked(true);
}

void TDeleteForm::Image2Click() {
    ui->DeleteRadio->setChecked(true);
}

void TDeleteForm::OKButtonClick() {
    // 3 for a link, 2 for delete for good, and 1 otherwise, which is the trash.
    globals_.DialogAccepted = ui->LinkRadio->isChecked() ? 3 : ui->DeleteRadio->isChecked() ? 2 : 1;
    // Written even when links were not chosen: 0 = clone, 2 = symbolic link, and 1 otherwise, the
    // hard link.
    globals_.LinkKind = ui->CloneRadio->isChecked() ? 0 : ui->SymlinkRadio->isChecked() ? 2 : 1;
    accept();
}

void TDeleteForm::CancelButtonClick() {
    // Closing by the title bar's close box calls reject() without passing through here, so
    // DialogAccepted then keeps its earlier value.
    globals_.DialogAccepted = 0;
    reject();
}

} // namespace quorvel
