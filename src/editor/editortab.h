// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One page of Quillotra's page control: a Pascal source editor that shows one
// script file and knows that file's full path. The main window loads and saves
// its text and watches its modified mark. The page keeps how the file was
// written (encoding, line ends), trims the trailing blanks of lines the user
// edited, gives Tab the next word column of the lines above (smart tabs),
// indents after a block opener and outdents a closing word, shows the partner
// of a block word under the caret and folds blocks.

#include "editor/editorsettings.h"
#include "editor/scriptfile.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class QsciScintilla;
class TPascalHighlighter;

// What a file on disk looked like when the page last read or wrote it.
struct TFileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0; // milliseconds since the epoch
    quint64 inode = 0;
    bool operator==(const TFileStamp &) const = default;
};
TFileStamp fileStamp(const QString &path);

class TEditorTabsheet final : public QWidget {
    Q_OBJECT
public:
    explicit TEditorTabsheet(QWidget *owner = nullptr);

    // FileName takes the path; the page's title (its tab caption) becomes the
    // file name without folder.
    void SetFileName(const QString &path);

    QsciScintilla *Editor = nullptr;
    TPascalHighlighter *Highlighter = nullptr;
    QString FileName;
    // How the file's bytes were read, so that a save writes them back alike.
    TScriptEncoding Encoding = TScriptEncoding::Utf8;
    TLineEnd LineEnd = nativeLineEnd();
    // The file could not be written when it was loaded: the page is read-only.
    bool ReadOnly = false;
    // The file as the page last read or wrote it; a different stamp on disk is
    // a change made outside the editor.
    TFileStamp DiskStamp;
    // The outside change the user was last told about (asked no more).
    TFileStamp NotifiedStamp;

    // The editor's text, encoding, line ends and modified mark from the file;
    // throws std::runtime_error when the file cannot be read or holds no text.
    void LoadFromFile(const QString &path);
    // Reads the file again, keeping the caret's line and the scroll position.
    void ReloadFromFile();
    // Trims the edited lines, writes the text to the file and clears the
    // modified mark; throws std::runtime_error when the file cannot be
    // written (the mark stays).
    void SaveToFile(const QString &path);
    void SetReadOnly(bool readOnly);
    void SetLineEnd(TLineEnd lineEnd);

    void ApplySettings(const TEditorSettings &settings);
    const TEditorSettings &Settings() const { return m_settings; }

    // Removes the trailing blanks of every edited line but `except` (-1: all).
    void TrimEditedLines(int except = -1);

    // The caret's column as the compiler counts it (a tab is one column), 1-based.
    int CaretColumn() const;
    // Text lines: the empty line after a final line break is none.
    int TextLineCount() const;

    static constexpr int RightEdgeColumn = 89;

Q_SIGNALS:
    // Text that the file's encoding cannot store was typed, pasted or
    // replaced in (once per page until the file is read or written again);
    // sent from the event loop, after the edit.
    void unencodableTextAdded(const QString &character);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textModified(int position, int type, const char *text, int length);
    void caretMoved(int line);
    void characterAdded(int character);
    void indentNewLine(int line);
    void outdentClosingWord(int line, bool onlyWhenJustTyped);
    bool smartTab();
    void showBlockPartner();
    void markEdited(int firstLine, int lastLine);

    TEditorSettings m_settings;
    bool m_loading = false;  // modifications are not the user's edits
    bool m_trimming = false;
    bool m_unencodableReported = false;
    int m_caretLine = 0;
};
