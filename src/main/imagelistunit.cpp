#include "main/imagelistunit.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

namespace {

struct ImageEntry {
    const char *themeName;          // freedesktop icon name
    QStyle::StandardPixmap fallback; // used when the theme has no such icon
};

// Indexed by ImageIndex; every entry has a picture.
const ImageEntry imageEntries[ImageIndex::Count] = {
    {"document-new", QStyle::SP_FileIcon},                         // 0 new configuration
    {"document-open", QStyle::SP_DialogOpenButton},                // 1 open configuration
    {"document-save", QStyle::SP_DialogSaveButton},                // 2 save configuration
    {"document-save-as", QStyle::SP_DialogSaveButton},             // 3 save as
    {"application-exit", QStyle::SP_DialogCloseButton},            // 4 exit
    {"edit-copy", QStyle::SP_FileDialogDetailedView},              // 5 copy
    {"edit-clear", QStyle::SP_DialogResetButton},                  // 6 clear, remove
    {"media-playback-start", QStyle::SP_MediaPlay},                // 7 start measurement
    {"media-playback-stop", QStyle::SP_MediaStop},                 // 8 stop measurement
    {"mail-message-new", QStyle::SP_ArrowRight},                   // 9 traced message
    {"preferences-system-windows", QStyle::SP_TitleBarNormalButton}, // 10 tool bar
    {"system-file-manager", QStyle::SP_DirHomeIcon},               // 11 configuration explorer
    {"network-transmit", QStyle::SP_ArrowUp},                      // 12 message generator
    {"utilities-terminal", QStyle::SP_FileDialogListView},         // 13 output window
    {"help-contents", QStyle::SP_DialogHelpButton},                // 14 user manual
    {"help-about", QStyle::SP_MessageBoxInformation},              // 15 about
    {"document-open-recent", QStyle::SP_DialogOpenButton},         // 16 load log file
    {"document-save-as", QStyle::SP_DialogSaveButton},             // 17 save log file
    {"window-close", QStyle::SP_TitleBarCloseButton},              // 18 close a docked window
    {"edit-cut", QStyle::SP_DialogDiscardButton},                  // 19 cut
    {"edit-paste", QStyle::SP_DialogApplyButton},                  // 20 paste
    {"list-add", QStyle::SP_FileIcon},                             // 21 new message
    {"document-properties", QStyle::SP_FileDialogInfoView},        // 22 edit message
    {"edit-delete", QStyle::SP_TrashIcon},                         // 23 delete message
    {"media-playback-pause", QStyle::SP_MediaPause},               // 24 pause trace
    {"go-bottom", QStyle::SP_ArrowDown},                           // 25 scrolling mode
    {"folder", QStyle::SP_DirIcon},                                // 26 CAN hardware folder
    {"network-wired", QStyle::SP_DriveNetIcon},                    // 27 CAN interface
    {"folder", QStyle::SP_DirIcon},                                // 28 scripts folder
    {"text-x-script", QStyle::SP_FileIcon},                        // 29 script
    {"document-save", QStyle::SP_DialogSaveButton},                // 30 save output text
    {"utilities-terminal", QStyle::SP_FileDialogListView},         // 31 output title
    {"network-transmit", QStyle::SP_ArrowUp},                      // 32 generator title
    {"network-receive", QStyle::SP_ArrowDown},                     // 33 trace title
    {"list-add", QStyle::SP_FileIcon},                             // 34 add script
    {"accessories-text-editor", QStyle::SP_FileDialogContentsView}, // 35 edit script
    {"system-run", QStyle::SP_CommandLink},                        // 36 compile
    {"preferences-system", QStyle::SP_ComputerIcon},               // 37 configure interface
    {"system-file-manager", QStyle::SP_DirHomeIcon},               // 38 explorer title
    {"network-transmit-receive", QStyle::SP_ComputerIcon},         // 39 program
    {"dialog-warning", QStyle::SP_MessageBoxWarning},              // 40 warning
    {"folder", QStyle::SP_DirIcon},                                // 41 filters folder
    {"list-add", QStyle::SP_FileIcon},                             // 42 add filter
    {"document-properties", QStyle::SP_FileDialogInfoView},        // 43 edit filter
    {"changes-allow", QStyle::SP_DialogYesButton},                 // 44 pass filter
    {"changes-prevent", QStyle::SP_DialogNoButton},                // 45 stop filter
    {"edit-clear-all", QStyle::SP_DialogResetButton},              // 46 clear all
    {"edit-find", QStyle::SP_FileDialogContentsView},              // 47 find
    {"edit-find-replace", QStyle::SP_FileDialogContentsView},      // 48 find next
};

} // namespace

int imageListCount()
{
    return ImageIndex::Count;
}

QIcon imageListIcon(int index)
{
    if (index < 0 || index >= ImageIndex::Count)
        return {};
    // Built once per index: tree nodes and grid cells ask for their picture on every paint.
    static QHash<int, QIcon> cache;
    static const bool themeChosen = [] {
        // Without a desktop icon theme, use a common one when it is installed.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(themeChosen);
    auto it = cache.constFind(index);
    if (it != cache.constEnd())
        return *it;
    const ImageEntry &entry = imageEntries[index];
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(entry.themeName));
    if (icon.isNull() && qApp)
        icon = qApp->style()->standardIcon(entry.fallback);
    cache.insert(index, icon);
    return icon;
}
