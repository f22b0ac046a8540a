// The delete dialog: to the trash or for good, and how many files. Created
// once at start, so the last choice stays for the rest of the run.
#pragma once

#include "engine/DuplicateTypes.h"

#include <QDialog>

namespace Ui {
class TDeleteForm;
}

namespace quorvel {

class TDeleteForm : public QDialog {
    Q_OBJECT

  public:
    // Reads ActionFileCount when shown; leaves its answer in DialogAccepted
    // (1 = trash, 2 = for good); Cancel and the close box leave it alone.
    explicit TDeleteForm(TGlobalState& globals, QWidget* parent = nullptr);
    ~TDeleteForm() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private slots:
    void FormShow();
    void OKButtonClick();
    void CancelButtonClick();
    void Image1Click();
    void Image2Click();

  private:
    void FormCreate();

    TGlobalState& globals_;
    Ui::TDeleteForm* ui;
};

} // namespace quorvel
