// The rename dialog: prefix or postfix, the affix, and a sample of the new
// name that follows every keystroke. Created once at start, so the affix and
// the mode stay for the rest of the run.
#pragma once

#include "engine/DuplicateTypes.h"

#include <QDialog>

namespace Ui {
class TRenameForm;
}

namespace quorvel {

class TRenameForm : public QDialog {
    Q_OBJECT

  public:
    // Reads ActionFileCount when shown; OK with a valid affix leaves
    // DialogAccepted (1 = postfix, 2 = prefix) and RenameAffix; Cancel and the
    // close box leave them alone.
    explicit TRenameForm(TGlobalState& globals, QWidget* parent = nullptr);
    ~TRenameForm() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private slots:
    void FormShow();
    void RadioButtonClick();
    void PrefixEditChange();
    void OKButtonClick();
    void CancelButtonClick();

  private:
    TGlobalState& globals_;
    Ui::TRenameForm* ui;
};

} // namespace quorvel
