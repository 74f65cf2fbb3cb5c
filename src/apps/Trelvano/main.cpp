// SPDX-License-Identifier: GPL-3.0-or-later
// Trelvano: the CAN-bus measurement program.

#include "main/applicationunit.h"
#include "main/commandline.h"
#include "main/imagelistunit.h"
#include "main/mainunit.h"
#include "scriptlib/scriptrtl.h"

int main(int argc, char **argv)
{
    // The command line is answered before a display is opened.
    const QStringList args = CommandLineArguments(argc, argv);
    if (const int answered = AnswerHelpOrVersion(args, ProgramHelp()); answered >= 0)
        return answered;
    QStringList files;
    if (!FileArguments(args, ProgramHelp(), 1, files))
        return ExitUsage;
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Trelvano"));
    // The desktop matches the windows to the menu entry and its icon by this name.
    TApplication::setDesktopFileName(QStringLiteral("org.trelvano.Trelvano"));
    // Scripts run on this thread, so their Beep can ring the desktop's bell directly.
    SetBeepHandler([] { TApplication::beep(); });
    TMainForm mainForm;
    if (!files.isEmpty())
        mainForm.SetCommandLineConfiguration(files.constFirst());
    // The installed program has its own icon in the hicolor theme.
    const QIcon fallbackIcon = imageListIcon(ImageIndex::Program);
    TApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.trelvano.Trelvano"), fallbackIcon));
    mainForm.show();
    return app.exec();
}
