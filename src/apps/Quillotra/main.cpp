// Quillotra: the script editor that comes with Trelvano. One instance per user:
// a later start hands its file to the running one and ends without a window.

#include "editor/editormainunit.h"
#include "editor/singleinstance.h"
#include "main/applicationunit.h"
#include "main/imagelistunit.h"

#include <QFileInfo>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Quillotra"));
    SetProcessDecimalSeparator();
    const QStringList arguments = TApplication::arguments().mid(1);

    // Instances know each other by the file name of their executable.
    TSingleInstance instance(QFileInfo(TApplication::applicationFilePath()).fileName());
    if (instance.start(handOverArguments(arguments)) == TSingleInstance::Role::HandedOver)
        return 0;

    Quillotra::TMainForm mainForm;
    TApplication::setWindowIcon(imageListIcon(ImageIndex::EditScript));
    QObject::connect(&instance, &TSingleInstance::handOverReceived, &mainForm, &Quillotra::TMainForm::HandOver);
    mainForm.OpenCommandLineFile(arguments);
    mainForm.show();
    mainForm.activateWindow();
    return app.exec();
}
