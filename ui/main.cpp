// quorvel: the duplicate-file finder's window. It takes no arguments.
#include "platform/TerminationRequests.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"
#include "ui/CloseOnRequest.h"
#include "ui/Fonts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // First of all, so that a request during the start is kept: it is taken
    // once the window is up.
    quorvel::platform::WatchTerminationRequests();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setFont(quorvel::WindowFont());

    quorvel::CreateAppForms();
    quorvel::AppForms().MainForm->show();
    quorvel::CloseOnTerminationRequests(quorvel::AppForms().MainForm);
    const int result = QApplication::exec();
    quorvel::ReleaseAppForms();
    return result;
}
