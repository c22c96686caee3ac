#include "processing/Settings.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmark"));
    quillmark::MainWindow fmMain(quillmark::SettingsPathFor(quillmark::ExecutablePath()));
    fmMain.show();
    return application.exec();
}
