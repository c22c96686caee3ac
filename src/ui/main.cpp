#include "ui/Quillmark_Main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmark"));
    quillmark::TfmMain fmMain(quillmark::SettingsPathFor(quillmark::ExecutablePath()));
    fmMain.show();
    return application.exec();
}
