// Trelvano: the CAN-bus measurement program.

#include "main/applicationunit.h"
#include "main/imagelistunit.h"
#include "main/mainunit.h"
#include "scriptlib/scriptrtl.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Trelvano"));
    // Scripts run on this thread, so their Beep can ring the desktop's bell directly.
    SetBeepHandler([] { TApplication::beep(); });
    TMainForm mainForm;
    TApplication::setWindowIcon(imageListIcon(ImageIndex::Program));
    mainForm.show();
    return app.exec();
}
