// SPDX-License-Identifier: GPL-3.0-or-later
// Quillotra: the script editor that comes with Trelvano. One instance per user:
// a later start hands its file to the running one and ends without a window.

#include "editor/editorarguments.h"
#include "editor/editormainunit.h"
#include "editor/instancewaitunit.h"
#include "editor/singleinstance.h"
#include "main/applicationunit.h"
#include "main/commandline.h"
#include "main/decimalseparator.h"
#include "main/imagelistunit.h"

#include <QFileInfo>

#include <limits>

int main(int argc, char **argv)
{
    // The command line is answered before a display is opened.
    const QStringList args = CommandLineArguments(argc, argv);
    if (const int answered = AnswerHelpOrVersion(args, ProgramHelp()); answered >= 0)
        return answered;
    QStringList scriptArgs = args, databases;
    if (!takeDatabaseArguments(scriptArgs, databases))
        return UsageError(ProgramHelp(), QStringLiteral("Option --db needs a file."));
    QStringList arguments;
    // Every argument is handed over, the first one is opened.
    if (!FileArguments(scriptArgs, ProgramHelp(), std::numeric_limits<int>::max(), arguments))
        return ExitUsage;
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Quillotra"));
    // The desktop matches the windows to the menu entry and its icon by this name.
    TApplication::setDesktopFileName(QStringLiteral("org.trelvano.Quillotra"));
    SetProcessDecimalSeparator();

    // Instances know each other by the file name of their executable.
    TSingleInstance instance(QFileInfo(TApplication::applicationFilePath()).fileName());
    const QStringList handedOver = handOverArguments(arguments) + databaseArguments(databases);
    TSingleInstance::Role role = instance.start(handedOver);
    // While the running instance lives this start opens nothing itself.
    if (role == TSingleInstance::Role::Unanswered)
        role = waitForRunningInstance(instance, handedOver);
    if (role == TSingleInstance::Role::HandedOver)
        return 0;
    if (role == TSingleInstance::Role::Unanswered)
        return 1; // cancelled by the user

    Quillotra::TMainForm mainForm;
    // The installed program has its own icon in the hicolor theme.
    const QIcon fallbackIcon = imageListIcon(ImageIndex::EditScript);
    TApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.trelvano.Quillotra"), fallbackIcon));
    QObject::connect(&instance, &TSingleInstance::handOverReceived, &mainForm, &Quillotra::TMainForm::HandOver);
    mainForm.SetDatabaseFiles(databases);
    mainForm.OpenCommandLineFile(arguments);
    mainForm.show();
    mainForm.activateWindow();
    return app.exec();
}
