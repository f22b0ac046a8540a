// The file actions of step 3: delete, move and rename the marked files, and
// delete the file of the selected row. The commands live in actions/loops;
// here they get the dialogs, the message boxes and the list's redraw.
#include "actions/DeleteUnit.h"
#include "actions/MoveUnit.h"
#include "actions/RenameUnit.h"
#include "actions/loops/FileActionCommands.h"
#include "common/MessageBoxes.h"
#include "results/DupListModel.h"
#include "results/rules/ListMarks.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"

#include <QDialog>
#include <QFile>

namespace quorvel {
namespace {

// Messages may hold a name's own bytes.
QString Shown(const std::string& message) {
    return QFile::decodeName(QByteArray::fromStdString(message));
}

class WindowFileActionObserver final : public FileActionObserver {
  public:
    explicit WindowFileActionObserver(TMainForm& form) : form_(form) {}

    void ShowDialog(TActionDialog dialog) override {
        const TAppForms& forms = AppForms();
        QDialog* shown = nullptr;
        switch (dialog) {
        case TActionDialog::Delete:
            shown = forms.DeleteForm;
            break;
        case TActionDialog::Move:
            shown = forms.MoveForm;
            break;
        case TActionDialog::Rename:
            shown = forms.RenameForm;
            break;
        }
        if (shown) shown->exec();
    }
    bool AskAbort(const std::string& message) override {
        return ShowAbortableErrorBox(&form_, Shown(message));
    }
    void ShowError(const std::string& message) override { ShowErrorBox(&form_, Shown(message)); }
    void ShowInformation(const std::string& message) override { ShowInformationBox(&form_, Shown(message)); }
    bool AskConfirmation(const std::string& message) override {
        return ShowConfirmationBox(&form_, Shown(message));
    }
    void RefreshList() override {
        form_.ResultsModel()->RefreshAll();
        form_.RefreshSelectedStats();
    }

  private:
    TMainForm& form_;
};

} // namespace

void TMainForm::DeleteSelectedButtonClick() {
    WindowFileActionObserver observer(*this);
    DeleteSelected(State, globals_, observer);
}

void TMainForm::MoveSelectedButtonClick() {
    WindowFileActionObserver observer(*this);
    MoveSelected(State, globals_, observer);
}

void TMainForm::RenameSelectedButtonClick() {
    WindowFileActionObserver observer(*this);
    RenameSelected(State, globals_, observer);
}

void TMainForm::Deletethisfile1Click() {
    WindowFileActionObserver observer(*this);
    DeleteThisFile(State, RecordOfRow(State, SelectedRow()), observer);
}

} // namespace quorvel
