// The settings dialog: the save-and-restore switch, the comparison mode and
// the language of the captions, the options without a control on the main
// window. It edits the shared globals directly on OK and applies the language
// at once (every window retranslates itself); the file is written only when
// the main window closes.
#pragma once

#include "engine/DuplicateTypes.h"

#include <QDialog>

namespace Ui {
class TSettingsForm;
}

namespace quorvel {

class TSettingsForm : public QDialog {
    Q_OBJECT

  public:
    explicit TSettingsForm(TGlobalState& state, QWidget* parent = nullptr);
    ~TSettingsForm() override;

    Ui::TSettingsForm* ui;

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private slots:
    void FormShow();
    void OKButtonClick();
    void CancelButtonClick();

  private:
    TGlobalState& state_;
};

} // namespace quorvel
