// The mask dialog, which writes the mask text of the main window.
#include "settings/MaskUnit.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"
#include "ui_BrennaMain.h"

namespace quorvel {

void TMainForm::DefineMasksButtonClick() {
    TMaskForm* form = AppForms().MaskForm;
    if (!form) return;
    form->SetFileTypesEdit(ui->FileTypesEdit);
    form->exec();
}

} // namespace quorvel
