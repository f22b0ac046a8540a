// Export of the duplicate list: the export dialog names the file, the writers
// in export/ build the page or the text.
#include "common/MessageBoxes.h"
#include "export/ExportList.h"
#include "export/ExportLocale.h"
#include "export/ExportUnit.h"
#include "results/ResultsList.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"
#include "ui_BrennaMain.h"

#include <QFile>
#include <QLocale>

namespace quorvel {

void TMainForm::ExportListButtonClick() {
    if (State.DupHigh() <= 0) return;
    TExportForm* form = AppForms().ExportForm;
    if (!form) return;
    globals_.DialogAccepted = 0;
    globals_.DialogPath.clear();
    form->exec();
    if (globals_.DialogAccepted == 0) return;

    TExportInput input;
    input.DuplicateText = ui->DuplicateTextout->text().toStdString();
    input.Folders = Folders();
    input.Now = CurrentExportClock();
    // The export writes every row, whatever the filter hides.
    results_->SwapFullView();
    const TExportResult result =
        ExportListToFile(globals_.DialogPath, State, input, ExportLocaleOf(QLocale::system()));
    results_->SwapFullView();
    // The messages may hold the path's own bytes.
    const QString message = QFile::decodeName(QByteArray::fromStdString(result.Message));
    switch (result.Outcome) {
    case TExportOutcome::MissingFolder:
    case TExportOutcome::WriteFailed:
        ShowErrorBox(this, message);
        break;
    case TExportOutcome::Written:
        ShowInformationBox(this, QString::fromUtf8(kExportCompleteMessage.data(),
                                                   static_cast<qsizetype>(kExportCompleteMessage.size())));
        break;
    }
}

} // namespace quorvel
