// Trelvano: the CAN-bus measurement program.

#include "main/applicationunit.h"
#include "main/commandline.h"
#include "main/imagelistunit.h"
#include "main/mainunit.h"
#include "scriptlib/scriptrtl.h"

int main(int argc, char **argv)
{
    // --help and --version need no display.
    if (const int answered = AnswerHelpOrVersion(CommandLineArguments(argc, argv), ProgramHelp()); answered >= 0)
        return answered;
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Trelvano"));
    QStringList files;
    if (!FileArguments(TApplication::arguments().mid(1), ProgramHelp(), 1, files))
        return ExitUsage;
    // Scripts run on this thread, so their Beep can ring the desktop's bell directly.
    SetBeepHandler([] { TApplication::beep(); });
    TMainForm mainForm;
    if (!files.isEmpty())
        mainForm.SetCommandLineConfiguration(files.constFirst());
    TApplication::setWindowIcon(imageListIcon(ImageIndex::Program));
    mainForm.show();
    return app.exec();
}
