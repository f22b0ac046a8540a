// quorvel: the duplicate-file finder's window. It takes no arguments.
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"
#include "ui/Fonts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setFont(quorvel::WindowFont());

    quorvel::CreateAppForms();
    quorvel::AppForms().MainForm->show();
    const int result = QApplication::exec();
    quorvel::ReleaseAppForms();
    return result;
}
