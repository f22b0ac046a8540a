#include "actions/DeleteUnit.h"

#include "actions/DialogPlacement.h"
#include "actions/loops/FileActionCommands.h"
#include "ui_DeleteUnit.h"

#include <QMouseEvent>
#include <QStyle>

namespace quorvel {

TDeleteForm::TDeleteForm(TGlobalState& globals, QWidget* parent)
    : QDialog(parent, FixedDialogFlags), globals_(globals), ui(new Ui::TDeleteForm) {
    ui->setupUi(this);
    connect(ui->OKButton, &QPushButton::clicked, this, &TDeleteForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TDeleteForm::CancelButtonClick);
    ui->Image1->installEventFilter(this);
    ui->Image2->installEventFilter(this);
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
    adjustSize();
    CentreOnScreen(this);
}

bool TDeleteForm::eventFilter(QObject* watched, QEvent* event) {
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
    globals_.DialogAccepted = ui->DeleteRadio->isChecked() ? 2 : 1;
    accept();
}

void TDeleteForm::CancelButtonClick() {
    globals_.DialogAccepted = 0;
    reject();
}

} // namespace quorvel
