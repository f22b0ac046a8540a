// Closing the main window, whoever asks: the close box, Alt+F4, a logout or a
// termination request (ui/CloseOnRequest, which asks again until the window
// is gone). The search runs inside the Start button's handler, on this very
// stack, so a close asked for meanwhile only stops it and waits: the lists
// are released once SearchStart has returned, never under it.
#include "common/MessageBoxes.h"
#include "results/ResultsList.h"
#include "ui/BrennaMain.h"

#include <QCloseEvent>

namespace quorvel {

void TMainForm::closeEvent(QCloseEvent* event) {
    if (closing_ == Closing::Closed) {
        event->accept();
        return;
    }
    if (searching_) {
        globals_.Stopped = true;
        closing_ = Closing::AfterSearch;
        event->ignore();
        return;
    }
    FormCloseQuery();
    event->accept();
}

bool TMainForm::ClosePending() const {
    return closing_ == Closing::AfterSearch;
}

void TMainForm::CloseAfterSearch() {
    if (closing_ == Closing::AfterSearch && !searching_) close();
}

void TMainForm::FormCloseQuery() {
    globals_.Stopped = true;
    closing_ = Closing::Closed;
    // No row may read the lists once they are released.
    results_->Clear();
    State.DupList = {};
    State.ScanList = {};
    State.PathList = {};
    State.PathRootLengths = {};
    State.PathReference = {};
    State.ViewList = {};
    State.ListChanged();
    const QString failure = SaveIniFile();
    if (!failure.isEmpty()) ShowErrorBox(this, failure);
}

} // namespace quorvel
