// Export of the duplicate list (the export dialog and its writers).
#include "ui/BrennaMain.h"
#include "ui/MessageBoxes.h"

namespace quorvel {

void TMainForm::ExportListButtonClick()
{
    ShowInformationBox(this, QStringLiteral("Not available yet"));
}

}  // namespace quorvel
