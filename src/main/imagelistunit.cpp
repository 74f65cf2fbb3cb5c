// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/imagelistunit.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QImage>
#include <QPalette>
#include <QStandardPaths>
#include <QStyle>

#include <cstdlib>

// A symbolic icon paints one colour and shapes it with its alpha alone. Being
// grey is not enough: the terminal, the file cabinet and the copied pages are
// full-colour pictures in shades of grey, and painting those in one colour left
// solid squares.
bool isOneColour(const QImage &argb)
{
    bool seen = false;
    QRgb first = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Faint edge pixels carry rounded colours; judge the body of the shape.
            if (qAlpha(line[x]) < 96)
                continue;
            if (!seen) {
                seen = true;
                first = line[x];
                continue;
            }
            if (std::abs(qRed(line[x]) - qRed(first)) > 24 || std::abs(qGreen(line[x]) - qGreen(first)) > 24 ||
                std::abs(qBlue(line[x]) - qBlue(first)) > 24)
                return false;
        }
    }
    return true;
}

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
    {"document-open", QStyle::SP_DialogOpenButton},                // 16 load log file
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
    {"folder", QStyle::SP_DirIcon},                                // 49 databases folder
    {"x-office-spreadsheet", QStyle::SP_FileDialogDetailedView},   // 50 signal database
    {"list-add", QStyle::SP_FileIcon},                             // 51 add database
    {"utilities-system-monitor", QStyle::SP_ComputerIcon},         // 52 signals window
};

// The measurement's own pictures are drawn, in colour: the themes' media icons are
// pale outlines that look disabled at tool-bar size.
QIcon paintedIcon(int index)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 16.0;
        painter.scale(unit, unit);
        painter.setPen(QPen(QColor(0, 0, 0, 70), 0.8));
        switch (index) {
        case ImageIndex::MeasureStart: {
            QPainterPath triangle;
            triangle.moveTo(3.5, 2);
            triangle.lineTo(13.5, 8);
            triangle.lineTo(3.5, 14);
            triangle.closeSubpath();
            painter.setBrush(QColor(0x2e, 0xa0, 0x43));
            painter.drawPath(triangle);
            break;
        }
        case ImageIndex::MeasureStop:
            painter.setBrush(QColor(0xd0, 0x3b, 0x2f));
            painter.drawRoundedRect(QRectF(3, 3, 10, 10), 1.5, 1.5);
            break;
        case ImageIndex::TracePause:
            painter.setBrush(QColor(0x2f, 0x6f, 0xb8));
            painter.drawRoundedRect(QRectF(3.5, 2.5, 3.5, 11), 1, 1);
            painter.drawRoundedRect(QRectF(9, 2.5, 3.5, 11), 1, 1);
            break;
        default:
            break;
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Symbolic theme icons are drawn in one light grey, which Qt's disabled look only
// pales a little: an enabled button looked disabled. One-colour icons are drawn
// in the text colour, coloured ones keep their colours; the disabled form of
// either is grey at a third of its strength, so the two states are told apart at
// a glance.
QIcon withClearStates(const QIcon &icon)
{
    if (icon.isNull() || !qApp)
        return icon;
    const QColor text = qApp->palette().color(QPalette::Active, QPalette::WindowText);
    QIcon result;
    for (int size : {16, 24, 32}) {
        QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        const bool oneColour = isOneColour(image);
        QImage normal = image, disabled = image;
        for (int y = 0; y < image.height(); ++y) {
            QRgb *n = reinterpret_cast<QRgb *>(normal.scanLine(y));
            QRgb *d = reinterpret_cast<QRgb *>(disabled.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(n[x]);
                if (oneColour) {
                    n[x] = qRgba(text.red(), text.green(), text.blue(), alpha);
                    d[x] = qRgba(text.red(), text.green(), text.blue(), alpha / 3);
                } else {
                    const int grey = qGray(n[x]);
                    d[x] = qRgba(grey, grey, grey, alpha / 3);
                }
            }
        }
        result.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
        result.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    }
    return result;
}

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
        // Platforms without a desktop theme (offscreen, minimal) search only the
        // resources; the installed themes live in the shared data folders.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &folder :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths.append(folder);
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(themeChosen);
    auto it = cache.constFind(index);
    if (it != cache.constEnd())
        return *it;
    if (index == ImageIndex::MeasureStart || index == ImageIndex::MeasureStop || index == ImageIndex::TracePause) {
        const QIcon icon = paintedIcon(index);
        cache.insert(index, icon);
        return icon;
    }
    const ImageEntry &entry = imageEntries[index];
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(entry.themeName));
    if (icon.isNull() && qApp)
        icon = qApp->style()->standardIcon(entry.fallback);
    icon = withClearStates(icon);
    cache.insert(index, icon);
    return icon;
}
