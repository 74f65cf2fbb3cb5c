// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user may set for Quillotra's editor pages, and the recent files;
// kept in the section Quillotra of the user settings file, beside Trelvano's
// own sections.

#include <QString>
#include <QStringList>

struct TEditorSettings {
    static constexpr int DefaultTabWidth = 8;
    static constexpr int DefaultIndentWidth = 2;
    static constexpr int MinWidth = 1, MaxWidth = 16;
    static constexpr int MinFontSize = 6, MaxFontSize = 48;

    int tabWidth = DefaultTabWidth;
    int indentWidth = DefaultIndentWidth;
    int fontSize = 0; // points; 0: the desktop's fixed-pitch font as it is

    bool operator==(const TEditorSettings &) const = default;
};

class TEditorSettingsStore {
public:
    static constexpr int MaxRecentFiles = 10;

    // The file in folder; an empty folder: the user settings file; a store
    // made with disabled() reads defaults and writes nothing.
    explicit TEditorSettingsStore(const QString &folder = QString());
    static TEditorSettingsStore disabled();

    TEditorSettings load() const;
    void save(const TEditorSettings &settings) const;

    // Newest first.
    QStringList loadRecentFiles() const;
    void saveRecentFiles(const QStringList &files) const;

    QString filePath() const { return m_path; }

private:
    QString m_path; // empty: disabled
};

// The list with path put first, once, cut to MaxRecentFiles.
QStringList withRecentFile(QStringList files, const QString &path);
