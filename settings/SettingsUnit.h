// The settings dialog: the save-and-restore switch and the comparison mode,
// the two options without a control on the main window. It edits the shared
// globals directly on OK; the file is written only when the main window closes.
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

  private slots:
    void FormShow();
    void OKButtonClick();
    void CancelButtonClick();

  private:
    TGlobalState& state_;
};

} // namespace quorvel
