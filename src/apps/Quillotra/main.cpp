// Quillotra: the script editor that comes with Trelvano.

#include "editor/editormainunit.h"
#include "main/applicationunit.h"
#include "main/imagelistunit.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Quillotra"));
    SetProcessDecimalSeparator();
    const QStringList arguments = TApplication::arguments().mid(1);

    Quillotra::TMainForm mainForm;
    TApplication::setWindowIcon(imageListIcon(ImageIndex::EditScript));
    mainForm.OpenCommandLineFile(arguments);
    mainForm.show();
    mainForm.activateWindow();
    return app.exec();
}
