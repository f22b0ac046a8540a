// The file actions of step 3: delete, move and rename the marked files, and
// delete the file of the selected row. The commands live in actions/loops;
// here they get the dialogs, the message boxes and the list's redraw.
#include "actions/DeleteUnit.h"
#include "actions/MoveUnit.h"
#include "actions/RenameUnit.h"
#include "actions/loops/FileActionCommands.h"
#include "actions/loops/UndoCommands.h"
#include "common/MessageBoxes.h"
#include "results/ResultsList.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace quorvel {
namespace {

// Messages may hold a name's own bytes.
QString Shown(const std::string& message) {
    return QFile::decodeName(QByteArray::fromStdString(message));
}

QString Caption(const char* source) {
    return QCoreApplication::translate("TMainForm", source);
}

class WindowFileActionObserver final : public FileActionObserver {
  public:
    explicit WindowFileActionObserver(TMainForm& form)
        : form_(form), status_(form.StatusPanel(2)), statusBefore_(status_->text()) {}
    // The status bar tells the progress only while a command runs.
    ~WindowFileActionObserver() override { status_->setText(statusBefore_); }
    WindowFileActionObserver(const WindowFileActionObserver&) = delete;
    WindowFileActionObserver& operator=(const WindowFileActionObserver&) = delete;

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
    TLastCopyAnswer AskLastCopies(const std::string& message, bool canSkip) override {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Confirm"), Shown(message).replace("\n\r", "\n"),
                        QMessageBox::NoButton, &form_);
        box.setTextFormat(Qt::PlainText);
        QPushButton* anyway =
            box.addButton(Caption(QT_TRANSLATE_NOOP("TMainForm", "仍然删除")), QMessageBox::DestructiveRole);
        QPushButton* skip = canSkip ? box.addButton(Caption(QT_TRANSLATE_NOOP("TMainForm", "跳过这些组")),
                                                    QMessageBox::AcceptRole)
                                    : nullptr;
        QPushButton* cancel =
            box.addButton(Caption(QT_TRANSLATE_NOOP("TMainForm", "取消")), QMessageBox::RejectRole);
        // Enter and Escape keep every file: losing the last copy takes a deliberate click.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == anyway) return TLastCopyAnswer::DeleteAnyway;
        if (skip && box.clickedButton() == skip) return TLastCopyAnswer::SkipThoseGroups;
        return TLastCopyAnswer::Cancel;
    }
    // At most ten repaints a second: a long command neither looks hung nor
    // spends its time drawing. Input waits, so the list cannot change under
    // the loop.
    void ShowProgress(int32_t current, int32_t total) override {
        if (sinceShown_.isValid() && sinceShown_.elapsed() < 100 && current != total) return;
        status_->setText(Caption(QT_TRANSLATE_NOOP("TMainForm", "正在处理第 %1 个文件，共 %2 个"))
                             .arg(current)
                             .arg(total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceShown_.start();
    }
    void RefreshList() override { form_.Results().RefreshMarks(); }

  private:
    TMainForm& form_;
    QLabel* status_;
    const QString statusBefore_;
    QElapsedTimer sinceShown_;
};

} // namespace

void TMainForm::DeleteSelectedButtonClick() {
    WindowFileActionObserver observer(*this);
    DeleteSelected(State, globals_, observer, journals_.get());
    UpdateUndoAction();
}

void TMainForm::MoveSelectedButtonClick() {
    WindowFileActionObserver observer(*this);
    MoveSelected(State, globals_, observer, journals_.get());
    UpdateUndoAction();
}

void TMainForm::RenameSelectedButtonClick() {
    WindowFileActionObserver observer(*this);
    RenameSelected(State, globals_, observer, journals_.get());
    UpdateUndoAction();
}

void TMainForm::Deletethisfile1Click() {
    WindowFileActionObserver observer(*this);
    DeleteThisFile(State, results_->SelectedRecord(), observer, journals_.get());
    UpdateUndoAction();
}

void TMainForm::Undolastaction1Click() {
    if (searching_) return;
    WindowFileActionObserver observer(*this);
    UndoLastAction(State, *journals_, observer);
    UpdateUndoAction();
}

void TMainForm::OfferUndoOfEarlierRuns() {
    WindowFileActionObserver observer(*this);
    OfferLeftBehindUndo(journals_->Folder(), observer);
}

} // namespace quorvel
