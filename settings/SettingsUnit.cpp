#include "settings/SettingsUnit.h"

#include "settings/Language.h"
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

void TSettingsForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void TSettingsForm::FormShow() {
    ui->SaveProgramStateCheck->setChecked(state_.SaveProgramState);
    (state_.CompareMode ? ui->ByteByByteRadioButton : ui->CRCRadioButton)->setChecked(true);
    // The items are in the order of the stored values.
    ui->LanguageBox->setCurrentIndex(static_cast<int>(AppliedLanguage()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TSettingsForm::OKButtonClick() {
    state_.SaveProgramState = ui->SaveProgramStateCheck->isChecked();
    state_.CompareMode = ui->ByteByByteRadioButton->isChecked();
    ApplyLanguage(static_cast<TLanguage>(ui->LanguageBox->currentIndex()));
    accept();
}

void TSettingsForm::CancelButtonClick() {
    reject();
}

} // namespace quorvel
