// The mask dialog, which writes the mask text of the main window.
#include "ui/BrennaMain.h"
#include "ui/MessageBoxes.h"

namespace quorvel {

void TMainForm::DefineMasksButtonClick()
{
    ShowInformationBox(this, QStringLiteral("Not available yet"));
}

}  // namespace quorvel
