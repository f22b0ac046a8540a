// The small dialog that adds one mask entry to the mask dialog's list or
// changes the selected one, depending on MaskEditMode.
#pragma once

#include "engine/DuplicateTypes.h"

#include <QDialog>

namespace Ui {
class TEditMaskForm;
}

namespace quorvel {

class TMaskForm;

class TEditMaskForm : public QDialog {
    Q_OBJECT

  public:
    // Registers itself with `maskForm` as the dialog of its Add and Edit buttons.
    TEditMaskForm(TGlobalState& globals, TMaskForm& maskForm, QWidget* parent = nullptr);
    ~TEditMaskForm() override;

    void FormShow();
    void OKButtonClick();
    void CancelButtonClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    TGlobalState& globals_;
    TMaskForm& maskForm_;
    Ui::TEditMaskForm* ui;
};

} // namespace quorvel
