#pragma once
// One page of Quillotra's page control: a Pascal source editor that shows one
// script file and knows that file's full path. The main window loads and saves
// its text and watches its modified mark.

#include "editor/scriptfile.h"

#include <QString>
#include <QWidget>

class QsciLexerPascal;
class QsciScintilla;

class TEditorTabsheet final : public QWidget {
    Q_OBJECT
public:
    explicit TEditorTabsheet(QWidget *owner = nullptr);

    // FileName takes the path; the page's title (its tab caption) becomes the
    // file name without folder.
    void SetFileName(const QString &path);

    QsciScintilla *Editor = nullptr;
    QsciLexerPascal *Highlighter = nullptr;
    QString FileName;
    // How the file's bytes were read, so that a save writes them back alike.
    TScriptEncoding Encoding = TScriptEncoding::Utf8;

    // The editor's text, encoding and modified mark from the file; throws
    // std::runtime_error when the file cannot be read or holds no text.
    void LoadFromFile(const QString &path);
    // Writes the text to the file and clears the modified mark; throws
    // std::runtime_error when the file cannot be written (the mark stays).
    void SaveToFile(const QString &path);

    static constexpr int RightEdgeColumn = 89;
};
