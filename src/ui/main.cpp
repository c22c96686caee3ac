#include "platform/CopyInProgress.h"
#include "ui/Quillmark_Main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // A logout ends the program with SIGTERM, also during a strip: its partial copy goes with it.
    quillmark::DeleteCopyInProgressOn({quillmark::EndingSignal::Terminate});
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmark"));
    quillmark::TfmMain fmMain(quillmark::SettingsPathFor(quillmark::ExecutablePath()));
    fmMain.show();
    return application.exec();
}
