#include "settings/SettingsUnit.h"

#include "ui_SettingsUnit.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorvel {

TSettingsForm::TSettingsForm(TGlobalState& state, QWidget* parent)
    : QDialog(parent), ui(new Ui::TSettingsForm), state_(state) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(403, 225);
    // The captions are Chinese: fall back to whichever CJK face is installed.
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")});
    font.setPixelSize(13);
    setFont(font);
    connect(ui->OKButton, &QPushButton::clicked, this, &TSettingsForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TSettingsForm::CancelButtonClick);
}

TSettingsForm::~TSettingsForm() {
    delete ui;
}

void TSettingsForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TSettingsForm::FormShow() {
    ui->SaveProgramStateCheck->setChecked(state_.SaveProgramState);
    (state_.CompareMode ? ui->ByteByByteRadioButton : ui->CRCRadioButton)->setChecked(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TSettingsForm::OKButtonClick() {
    state_.SaveProgramState = ui->SaveProgramStateCheck->isChecked();
    state_.CompareMode = ui->ByteByByteRadioButton->isChecked();
    accept();
}

void TSettingsForm::CancelButtonClick() {
    reject();
}

} // namespace quorvel
