// The settings dialog: the save-and-restore switch, the comparison mode, the
// language of the captions, the folders the walk never enters and the
// remembered checksums, the options without a control on the main window. It edits the shared globals
// directly on OK and applies the language at once (every window retranslates
// itself); the file is written only when the main window closes.
#pragma once

#include "engine/DuplicateTypes.h"

#include <QDialog>
#include <string>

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
    bool eventFilter(QObject* watched, QEvent* event) override;

  private slots:
    void FormShow();
    void OKButtonClick();
    void CancelButtonClick();
    void ExclusionAddButtonClick();
    void ExclusionBrowseButtonClick();
    void ExclusionRemoveButtonClick();
    void ClearCacheButtonClick();

  private:
    // Takes the edit's text into the list; false, leaving it there to be put
    // right, when it cannot be an exclusion.
    bool TakeTypedExclusion();
    void AddExclusion(const std::string& entry);

    TGlobalState& state_;
};

// The exclusion a typed text stands for, as the walk reads it (native
// bytes), or empty when it stands for none: a path must be a whole one ("~"
// is the home folder), since no current folder means anything in a window.
std::string ExclusionOfText(const QString& typed, const QString& home);

} // namespace quorvel
