#include "ui/Quillmark_Main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmark"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(quillmark::kApplicationTitle));
    quillmark::TfmMain fmMain(quillmark::SettingsPathFor(quillmark::ExecutablePath()));
    fmMain.show();
    return application.exec();
}
