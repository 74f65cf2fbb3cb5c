/*
 * Builds one editor page for a Pascal script: a QScintilla editor that fills the widget, with a
 * Pascal lexer and fixed settings. The constructor makes the parts once, styles the lexer,
 * attaches it and then configures the editor. Text goes through readScriptFile and
 * writeScriptFile, and the encoding found on load is kept in Encoding for the next save. Loading
 * and saving don't touch FileName; that is set by SetFileName alone.
 */
#include "editor/editortab.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QFileInfo>
#include <QFontDatabase>
#include <QVBoxLayout>

namespace {

const QColor CommentColor(0, 128, 0);
const QColor DirectiveColor(0, 128, 128);
const QColor NumberColor(255, 127, 0);
const QColor KeywordColor(0, 0, 255);
// Same blue as keywords; only the bold keyword font tells the two apart.
const QColor StringColor(0, 0, 255);
const QColor BracketMatchColor(0, 255, 255);

void setupHighlighter(QsciLexerPascal &lexer)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Style -1 means all styles, so this must come before the per-style fonts below or it would
    // overwrite them.
    lexer.setFont(font, -1);
    // Words such as "read" and "write" are coloured as keywords only where the syntax makes them
    // so, as in a property declaration.
    lexer.setSmartHighlighting(true);

    for (int style : {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis,
                      QsciLexerPascal::CommentLine}) {
        lexer.setColor(CommentColor, style);
        lexer.setFont(font, style); // upright
    }
    QFont italic = font;
    italic.setItalic(true);
    for (int style : {QsciLexerPascal::PreProcessor, QsciLexerPascal::PreProcessorParenthesis}) {
        lexer.setColor(DirectiveColor, style);
        lexer.setFont(italic, style);
    }
    for (int style : {QsciLexerPascal::Number, QsciLexerPascal::HexNumber})
        lexer.setColor(NumberColor, style);
    QFont bold = font;
    bold.setBold(true);
    lexer.setColor(KeywordColor, QsciLexerPascal::Keyword);
    lexer.setFont(bold, QsciLexerPascal::Keyword);
    for (int style : {QsciLexerPascal::SingleQuotedString, QsciLexerPascal::Character,
                      QsciLexerPascal::UnclosedString})
        lexer.setColor(StringColor, style);
}

void setupEditor(QsciScintilla &editor)
{
    editor.setEdgeMode(QsciScintilla::EdgeLine);
    editor.setEdgeColumn(TEditorTabsheet::RightEdgeColumn);
    editor.setAutoIndent(true);
    editor.setBraceMatching(QsciScintilla::SloppyBraceMatch);
    editor.setMatchedBraceBackgroundColor(BracketMatchColor);
    editor.setIndentationsUseTabs(false); // tabs become spaces
    // No separate indentation width is set, so indenting also steps by 8: Tab after 3 characters
    // adds 5 spaces.
    editor.setTabWidth(8);
    editor.setTabIndents(true);            // Tab with a block selected indents it, Shift+Tab unindents
    editor.setBackspaceUnindents(true);
    editor.setUtf8(true);
    // The caret may go past the end of a line.
    editor.SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                         QsciScintillaBase::SCVS_RECTANGULARSELECTION | QsciScintillaBase::SCVS_USERACCESSIBLE);
    // Home goes to the first non-blank character, a second Home to column 1.
    editor.SendScintilla(QsciScintillaBase::SCI_ASSIGNCMDKEY, QsciScintillaBase::SCK_HOME,
                         QsciScintillaBase::SCI_VCHOME);
    // The key code sits in the low 16 bits and the modifiers above them, hence the shift.
    editor.SendScintilla(QsciScintillaBase::SCI_ASSIGNCMDKEY,
                         QsciScintillaBase::SCK_HOME + (QsciScintillaBase::SCMOD_SHIFT << 16),
                         QsciScintillaBase::SCI_VCHOMEEXTEND);
    // Line numbers in the margin, wide enough for 99999 lines.
    editor.setMarginType(0, QsciScintilla::NumberMargin);
    editor.setMarginLineNumbers(0, true);
    // Measured once from this text: five digits plus one digit of padding. A larger line number
    // font set later does not widen it.
    editor.setMarginWidth(0, QStringLiteral("099999"));
    editor.setMarginWidth(1, 0);
    editor.setCaretLineVisible(false);
    // The horizontal scroll bar follows the longest line seen.
    editor.SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    // Tracking only ever widens the range, so it starts from 1 above; Scintilla's wide default
    // would give short texts a scroll bar.
    editor.SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, true);
}

} // namespace

TEditorTabsheet::TEditorTabsheet(QWidget *owner)
    : QWidget(owner)
{
    setObjectName(QStringLiteral("EditorTabsheet"));
    Editor = new QsciScintilla(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    // The editor as parent deletes the lexer; setLexer does not take ownership.
    Highlighter = new QsciLexerPascal(Editor);
    Highlighter->setObjectName(QStringLiteral("Highlighter"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Editor);

    setupHighlighter(*Highlighter);
    Editor->setLexer(Highlighter);
    setupEditor(*Editor);
    Editor->clear();
}

void TEditorTabsheet::SetFileName(const QString &path)
{
    FileName = path;
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(name);
    Editor->setAccessibleName(QStringLiteral("Script ") + name);
}

void TEditorTabsheet::LoadFromFile(const QString &path)
{
    // Read into a local first, so an exception here leaves the page's text and encoding as they
    // were.
    const TScriptText file = readScriptFile(path);
    Editor->setText(file.text);
    Encoding = file.encoding;
    // New lines follow the file's own line ends.
    Editor->setEolMode(file.text.contains(QLatin1String("\r\n")) ? QsciScintilla::EolWindows
                                                                 : QsciScintilla::EolUnix);
    // Undo must not lead back to what the page held before the load.
    Editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    Editor->setModified(false);
}

void TEditorTabsheet::SaveToFile(const QString &path)
{
    // The writer returns the encoding to keep, which may differ from the one passed in. If it
    // throws, the page stays marked as modified.
    Encoding = writeScriptFile(path, Editor->text(), Encoding);
    Editor->setModified(false);
}
