// Trelvano: the CAN-bus measurement program.

#include "main/applicationunit.h"
#include "main/imagelistunit.h"
#include "main/mainunit.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Trelvano"));
    TMainForm mainForm;
    TApplication::setWindowIcon(imageListIcon(ImageIndex::Program));
    mainForm.show();
    return app.exec();
}
