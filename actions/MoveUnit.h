// The move dialog: the folder the marked files go to, typed or browsed for.
// Created once at start with the Documents folder; the folder typed last
// stays for the rest of the run.
#pragma once

#include "engine/DuplicateTypes.h"

#include <QDialog>

namespace Ui {
class TMoveForm;
}

namespace quorvel {

class TMoveForm : public QDialog {
    Q_OBJECT

  public:
    // Reads ActionFileCount when shown; OK leaves DialogAccepted = 1 and the
    // edit's text, unchecked, in DialogPath; Cancel and the close box leave
    // them alone.
    explicit TMoveForm(TGlobalState& globals, QWidget* parent = nullptr);
    ~TMoveForm() override;

    // The title of the folder browser.
    static constexpr const char* BrowserTitle = "Select directory to move files";

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private slots:
    void FormShow();
    void SelectDirectoryButtonClick();
    void OKButtonClick();
    void CancelButtonClick();

  private:
    void FormCreate();

    TGlobalState& globals_;
    Ui::TMoveForm* ui;
};

} // namespace quorvel
