// The export dialog: the user types the output file name or picks it with a
// save-file dialog. Created once at start, so the name stays for the run.
#pragma once

#include "engine/DuplicateTypes.h"

#include <QDialog>

class QFileDialog;

namespace Ui {
class TExportForm;
}

namespace quorvel {

class TExportForm : public QDialog {
    Q_OBJECT

  public:
    explicit TExportForm(TGlobalState& globals, QWidget* parent = nullptr);
    ~TExportForm() override;

    // Kept between showings; it starts from its own last file name.
    QFileDialog* SaveDialog1 = nullptr;

  protected:
    void changeEvent(QEvent* event) override;

  private slots:
    void SelectFileButtonClick();
    void OKButtonClick();
    void CancelButtonClick();

  private:
    void SetCodeCaptions();

    TGlobalState& globals_;
    Ui::TExportForm* ui;
};

} // namespace quorvel
