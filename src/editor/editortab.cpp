// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editortab.h"

#include "editor/blockwords.h"
#include "editor/pascalhighlighter.h"

#include "editor/qscintilla.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QVBoxLayout>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

using Sci = QsciScintillaBase;

// Runs one script page: a QScintilla editor with Pascal highlighting, together with the encoding,
// line end and disk stamps of its file. Loading and saving replace or write the text and then
// renew the stamps. In between, editor notifications drive the work: a text change marks its
// lines, moving to another line trims trailing blanks on marked lines, a typed character may
// indent or outdent, and a selection or content update redraws the block partner boxes. m_loading
// and m_trimming tell the page's own changes from the user's. Positions are byte offsets in UTF-8
// text, whereas columns count tabs expanded.
const QColor CommentColor(0, 128, 0);
const QColor DirectiveColor(0, 128, 128);
const QColor NumberColor(255, 127, 0);
const QColor KeywordColor(0, 0, 255);
const QColor StringColor(0, 0, 255);
const QColor BracketMatchColor(0, 255, 255);
const QColor CaretLineColor(232, 242, 254);

// Scintilla uses markers 25 to 31 for folding, so this number must stay below them.
constexpr int EditedLineMarker = 20;  // invisible: lines whose trailing blanks go
constexpr int BlockPartnerIndicator = 9;
// Finding a partner walks the text from its start: above this size the caret
// would lag on every block word, so partners are not shown.
constexpr long MaxPartnerTextBytes = 8L * 1024 * 1024;

void setupHighlighter(QsciLexerPascal &lexer, const QFont &font)
{
    // Style -1 means all styles, so this call has to come first; placed later it would wipe out
    // the italic and bold fonts set below.
    lexer.setFont(font, -1);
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

// Editing commands that no menu offers would change the text behind the user's back.
void removeHiddenEditingKeys(QsciScintilla &editor)
{
    for (const auto command : {QsciCommand::LineCut, QsciCommand::LineDelete, QsciCommand::LineCopy,
                               QsciCommand::LineTranspose, QsciCommand::SelectionDuplicate,
                               QsciCommand::LineDuplicate, QsciCommand::SelectionLowerCase,
                               QsciCommand::SelectionUpperCase, QsciCommand::DeleteLineLeft,
                               QsciCommand::DeleteLineRight}) {
        // A command keeps up to two shortcuts; both are cleared, or the second would still trigger
        // it.
        if (QsciCommand *bound = editor.standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
}

void setupEditor(QsciScintilla &editor)
{
    editor.setEdgeMode(QsciScintilla::EdgeLine);
    editor.setEdgeColumn(TEditorTabsheet::RightEdgeColumn);
    editor.setAutoIndent(true);
    editor.setBraceMatching(QsciScintilla::SloppyBraceMatch);
    editor.setMatchedBraceBackgroundColor(BracketMatchColor);
    editor.setIndentationsUseTabs(false); // tabs become spaces
    editor.setTabIndents(true);            // Tab with a block selected indents it, Shift+Tab unindents
    editor.setBackspaceUnindents(true);
    editor.setUtf8(true);
    // The caret may go past the end of a line.
    editor.SendScintilla(Sci::SCI_SETVIRTUALSPACEOPTIONS, Sci::SCVS_RECTANGULARSELECTION | Sci::SCVS_USERACCESSIBLE);
    // Home goes to the first non-blank character, a second Home to column 1.
    editor.SendScintilla(Sci::SCI_ASSIGNCMDKEY, Sci::SCK_HOME, Sci::SCI_VCHOME);
    // Scintilla packs a key assignment into one number: the key code in the low 16 bits, the
    // modifiers above them.
    editor.SendScintilla(Sci::SCI_ASSIGNCMDKEY, Sci::SCK_HOME + (Sci::SCMOD_SHIFT << 16), Sci::SCI_VCHOMEEXTEND);
    removeHiddenEditingKeys(editor);
    // Line numbers in the margin, wide enough for 99999 lines; block folding beside them.
    editor.setMarginType(0, QsciScintilla::NumberMargin);
    editor.setMarginLineNumbers(0, true);
    editor.setMarginWidth(0, QStringLiteral("099999"));
    editor.setMarginWidth(1, 0);
    editor.setFolding(QsciScintilla::BoxedTreeFoldStyle, 2);
    editor.setCaretLineVisible(true);
    editor.setCaretLineBackgroundColor(CaretLineColor);
    // An empty marker draws nothing, yet SCI_MARKERNEXT still finds it, which is how
    // TrimEditedLines gets to its lines.
    editor.SendScintilla(Sci::SCI_MARKERDEFINE, EditedLineMarker, Sci::SC_MARK_EMPTY);
    editor.SendScintilla(Sci::SCI_INDICSETSTYLE, BlockPartnerIndicator, Sci::INDIC_STRAIGHTBOX);
    editor.SendScintilla(Sci::SCI_INDICSETFORE, BlockPartnerIndicator, BracketMatchColor);
    editor.SendScintilla(Sci::SCI_INDICSETALPHA, BlockPartnerIndicator, 160);
    editor.SendScintilla(Sci::SCI_INDICSETUNDER, BlockPartnerIndicator, true);
    // The horizontal scroll bar follows the longest line seen.
    editor.SendScintilla(Sci::SCI_SETSCROLLWIDTH, 1);
    // Tracking only ever widens the range, hence the start at 1 instead of Scintilla's much wider
    // default.
    editor.SendScintilla(Sci::SCI_SETSCROLLWIDTHTRACKING, true);
}

QsciScintilla::EolMode eolMode(TLineEnd lineEnd)
{
    switch (lineEnd) {
    case TLineEnd::CrLf:
        return QsciScintilla::EolWindows;
    case TLineEnd::Cr:
        return QsciScintilla::EolMac;
    case TLineEnd::Lf:
        break;
    }
    return QsciScintilla::EolUnix;
}

} // namespace

// Describes the state of a file on disk so that two moments can be compared. For a path that does
// not exist the stamp keeps its initial values.
TFileStamp fileStamp(const QString &path)
{
    TFileStamp stamp;
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified = info.lastModified().toMSecsSinceEpoch();
#ifdef Q_OS_UNIX
    struct stat status {};
    // The inode tells a file replaced by another of the same size from the old one. When stat
    // fails, the millisecond time set above remains.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        stamp.inode = status.st_ino;
        stamp.modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec; // finer than ms
    }
#endif
    return stamp;
}

TEditorTabsheet::TEditorTabsheet(QWidget *owner)
    : QWidget(owner)
{
    setObjectName(QStringLiteral("EditorTabsheet"));
    Editor = new QsciScintilla(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Highlighter = new TPascalHighlighter(Editor);
    Highlighter->setObjectName(QStringLiteral("Highlighter"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Editor);

    setupHighlighter(*Highlighter, QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Editor->setLexer(Highlighter);
    setupEditor(*Editor);
    // The initial settings take the same path as later changes, so widths, fonts and the margin
    // are worked out in one place.
    ApplySettings(m_settings);
    // The filter sees key presses before the editor does, which lets smartTab take over the Tab
    // key.
    Editor->installEventFilter(this);
    connect(Editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length, int, int, int, int, int, int) {
                textModified(position, type, text, length);
            });
    connect(Editor, &QsciScintilla::cursorPositionChanged, this, [this](int line, int) { caretMoved(line); });
    // Back at the text of the file (undone to it, or saved): no line counts as edited.
    connect(Editor, &QsciScintilla::modificationChanged, this, [this](bool modified) {
        if (!modified)
            Editor->SendScintilla(Sci::SCI_MARKERDELETEALL, EditedLineMarker);
    });
    connect(Editor, &QsciScintillaBase::SCN_CHARADDED, this, &TEditorTabsheet::characterAdded);
    connect(Editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & (Sci::SC_UPDATE_SELECTION | Sci::SC_UPDATE_CONTENT))
            showBlockPartner();
    });
    // Clearing is not typing; with the flag set, textModified ignores any change it reports.
    m_loading = true;
    Editor->clear();
    m_loading = false;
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
    // Reading comes before the page is touched: should readScriptFile throw, the old text and
    // state are still whole.
    const TScriptText file = readScriptFile(path);
    m_loading = true;
    Editor->setReadOnly(false); // a read-only editor would keep its old text
    Editor->setText(file.text);
    m_loading = false;
    Encoding = file.encoding;
    SetLineEnd(file.lineEnd);
    Editor->SendScintilla(Sci::SCI_MARKERDELETEALL, EditedLineMarker);
    // Without this, Undo could step back from the loaded text to what the page held before.
    Editor->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    Editor->setModified(false);
    // Only now, with the text in place, may the editor become read-only, since it refuses changes
    // from then on.
    SetReadOnly(isReadOnlyFile(path));
    DiskStamp = fileStamp(path);
    NotifiedStamp = DiskStamp;
    m_caretLine = 0;
    m_unencodableReported = false;
}

// Loads the page's own file again and keeps the view roughly where it was. Caret line and first
// visible line have to be taken before LoadFromFile replaces the text.
void TEditorTabsheet::ReloadFromFile()
{
    int line = 0, index = 0;
    Editor->getCursorPosition(&line, &index);
    const int top = Editor->firstVisibleLine();
    LoadFromFile(FileName);
    Editor->setCursorPosition(qMin(line, Editor->lines() - 1), 0);
    Editor->setFirstVisibleLine(top);
}

void TEditorTabsheet::SaveToFile(const QString &path)
{
    // Trimming precedes the write so that editor and file end up with the same text. A read-only
    // page is left as it is.
    TrimEditedLines();
    writeScriptFile(path, Editor->text(), Encoding);
    // This follows the write: should writeScriptFile throw, the text still counts as modified and
    // the stamps stay old. When the state does change, the modificationChanged handler drops the
    // edited-line markers.
    Editor->setModified(false);
    SetReadOnly(false);
    DiskStamp = fileStamp(path);
    NotifiedStamp = DiskStamp;
    m_unencodableReported = false;
}

void TEditorTabsheet::SetReadOnly(bool readOnly)
{
    ReadOnly = readOnly;
    Editor->setReadOnly(readOnly);
}

void TEditorTabsheet::SetLineEnd(TLineEnd lineEnd)
{
    LineEnd = lineEnd;
    // This sets the line end for lines added from now on; those already in the text are not
    // converted.
    Editor->setEolMode(eolMode(lineEnd));
}

void TEditorTabsheet::ApplySettings(const TEditorSettings &settings)
{
    m_settings = settings;
    Editor->setTabWidth(settings.tabWidth);
    Editor->setIndentationWidth(settings.indentWidth);
    // Starting from the system font each time lets a size of 0 bring back the desktop's size after
    // another one was in use.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (settings.fontSize > 0)
        font.setPointSize(settings.fontSize);
    setupHighlighter(*Highlighter, font);
    Editor->setMarginsFont(font);
    // The width is measured from the sample text in the current margin font, so it has to be set
    // again after each font change.
    Editor->setMarginWidth(0, QStringLiteral("099999"));
}

// ---------------------------------------------------------------- trailing blanks

void TEditorTabsheet::markEdited(int firstLine, int lastLine)
{
    // Markers travel with their lines, so a mark stays on the edited line when lines are inserted
    // above it.
    for (int line = firstLine; line <= lastLine; ++line)
        Editor->SendScintilla(Sci::SCI_MARKERADD, line, EditedLineMarker);
}

void TEditorTabsheet::textModified(int position, int type, const char *text, int length)
{
    // Styling, folding and indicator changes arrive through the same notification; only inserted
    // or deleted text makes a line edited. Trimming must not count, or it would mark again the
    // lines it has just dealt with.
    if (m_loading || m_trimming || !(type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)))
        return;
    const int line = int(Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, position));
    // The view reports caret moves only when it paints; an edit says where the caret was.
    m_caretLine = line;
    if (!(type & Sci::SC_MOD_INSERTTEXT)) {
        // Whatever was deleted, its remains meet on a single line.
        markEdited(line, line);
        return;
    }
    markEdited(line, int(Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, position + length)));
    if (Encoding == TScriptEncoding::Windows1252 && !m_unencodableReported && text) {
        const QString inserted = QString::fromUtf8(text, length);
        const qsizetype at = firstUnencodable(inserted, Encoding);
        // One report is enough: the flag stays set until the next load or save, so further
        // characters of this kind raise no new signal.
        if (at >= 0) {
            // No box may open inside the editor's notification.
            m_unencodableReported = true;
            // A character beyond the basic plane, such as an emoji, takes two UTF-16 units;
            // cutting out one would leave half a character.
            const QString character = inserted.mid(at, inserted.at(at).isHighSurrogate() ? 2 : 1);
            // The queued call emits the signal from the event loop, once the notification has
            // returned. The character is captured by value because the text pointer need not
            // outlive the notification.
            QMetaObject::invokeMethod(this, [this, character] { Q_EMIT unencodableTextAdded(character); },
                                      Qt::QueuedConnection);
        }
    }
}

void TEditorTabsheet::caretMoved(int line)
{
    // Moves within a line do nothing, so blanks just typed at its end stay while the caret is
    // there.
    if (line == m_caretLine)
        return;
    m_caretLine = line;
    // The line entered is spared; the line left is trimmed if it carries a mark.
    TrimEditedLines(line);
}

// Cuts trailing blanks and tabs from the marked lines, apart from the line given as except. Lines
// the user did not edit keep theirs, so opening and saving a script does not change them.
void TEditorTabsheet::TrimEditedLines(int except)
{
    if (Editor->isReadOnly())
        return;
    const long caret = Editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const int caretLine = int(Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret));
    // Caret column and virtual space are read before any cut, because cutting can pull the caret
    // back. A caret 4 columns past the end of a 10-column line is at column 14.
    const long caretColumn = Editor->SendScintilla(Sci::SCI_GETCOLUMN, caret)
        + Editor->SendScintilla(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0);
    // With text selected the caret is not restored below, since setting an empty selection would
    // drop the user's selection.
    const bool onlyCaret = Editor->SendScintilla(Sci::SCI_GETSELECTIONEMPTY) != 0;
    m_trimming = true;
    bool grouped = false;
    const long mask = 1L << EditedLineMarker;
    // Each search starts one line further down, so the loop ends even though the spared line keeps
    // its marker; SCI_MARKERNEXT gives -1 after the last one.
    for (long line = Editor->SendScintilla(Sci::SCI_MARKERNEXT, 0L, mask); line >= 0;
         line = Editor->SendScintilla(Sci::SCI_MARKERNEXT, line + 1, mask)) {
        if (line == except)
            continue;
        Editor->SendScintilla(Sci::SCI_MARKERDELETE, line, EditedLineMarker);
        const long start = Editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        const long end = Editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
        long cut = end;
        while (cut > start) {
            // Comparing single bytes is sound here: in UTF-8 no part of a longer character equals
            // a blank or a tab.
            const int c = int(Editor->SendScintilla(Sci::SCI_GETCHARAT, cut - 1));
            if (c != ' ' && c != '\t')
                break;
            --cut;
        }
        if (cut == end)
            continue;
        // The undo group opens with the first real cut. All cuts of a run are then undone in one
        // step, and a run without cuts opens no group.
        if (!grouped) {
            Editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
            grouped = true;
        }
        // Replacing through the target range works on any line without selecting it first.
        Editor->SendScintilla(Sci::SCI_SETTARGETRANGE, cut, end);
        Editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(0), "");
    }
    if (grouped) {
        Editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
        // The caret keeps its column past the shortened line end.
        if (onlyCaret && except != caretLine) {
            // Example: a line of 6 columns with 3 trailing blanks and the caret at column 9 now
            // ends at column 6, so the caret gets 3 columns of virtual space.
            const long lineEnd = Editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, caretLine);
            const long endColumn = Editor->SendScintilla(Sci::SCI_GETCOLUMN, lineEnd);
            if (caretColumn > endColumn) {
                // Setting the selection resets virtual space, so it comes first. Caret and anchor
                // then get the same amount; unequal amounts would leave a selection between them.
                Editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION, lineEnd);
                Editor->SendScintilla(Sci::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, caretColumn - endColumn);
                Editor->SendScintilla(Sci::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, caretColumn - endColumn);
            }
        }
    }
    m_trimming = false;
}

// ---------------------------------------------------------------- tabs and indentation

bool TEditorTabsheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // smartTab declines when text is selected or the page is read-only; the key then goes on
        // to the editor, which indents a selected block.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && smartTab())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Tab without a selection goes to where the next word of the nearest longer
// line above starts; without such a line, to the next tab stop.
bool TEditorTabsheet::smartTab()
{
    if (Editor->isReadOnly() || !Editor->SendScintilla(Sci::SCI_GETSELECTIONEMPTY))
        return false;
    const long caret = Editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const int line = int(Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret));
    const long column = Editor->SendScintilla(Sci::SCI_GETCOLUMN, caret)
        + Editor->SendScintilla(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0);
    long target = -1;
    for (int above = line - 1; above >= 0 && target < 0; --above) {
        const long end = Editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, above);
        // A line ending at or before the caret column has nothing to align with, so the search
        // goes on upwards.
        if (Editor->SendScintilla(Sci::SCI_GETCOLUMN, end) <= column)
            continue;
        long at = Editor->SendScintilla(Sci::SCI_FINDCOLUMN, above, column);
        auto blank = [&](long p) {
            const int c = int(Editor->SendScintilla(Sci::SCI_GETCHARAT, p));
            return c == ' ' || c == '\t';
        };
        // Skips the rest of the word at this column, then the blanks after it. With "  Foo :=
        // Bar;" above and the caret at column 3, the first loop stops at column 5 and the second
        // at 6, so 3 blanks are inserted.
        while (at < end && !blank(at))
            ++at;
        while (at < end && blank(at))
            ++at;
        if (at < end)
            target = Editor->SendScintilla(Sci::SCI_GETCOLUMN, at);
        else
            break; // the nearest longer line has no word after the caret
    }
    // This also covers the -1 of a search without result. With a tab width of 8, column 9 goes to
    // (9 / 8 + 1) * 8 = 16, and column 8 goes to 16 as well.
    if (target <= column)
        target = (column / m_settings.tabWidth + 1) * m_settings.tabWidth;
    Editor->SendScintilla(Sci::SCI_REPLACESEL, uintptr_t(0), QByteArray(int(target - column), ' ').constData());
    return true;
}

void TEditorTabsheet::characterAdded(int character)
{
    if (m_loading || Editor->isReadOnly())
        return;
    const long caret = Editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const int line = int(Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret));
    // With CR LF line ends the step waits for the line feed, so that one Enter is not handled
    // twice; a carriage return counts only where it is the whole line end.
    const bool newLine = character == '\n' || (character == '\r' && LineEnd == TLineEnd::Cr);
    if (newLine) {
        if (line > 0) {
            // The finished line is outdented first because indentNewLine copies its indentation.
            outdentClosingWord(line - 1, false);
            indentNewLine(line);
        }
        return;
    }
    // Letters, digits and underscores may still continue a word: "end" could become "ending". Any
    // other character completes it, such as the semicolon in "end;".
    const bool wordCharacter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
        || (character >= '0' && character <= '9') || character == '_';
    if (!wordCharacter && character != '\r')
        outdentClosingWord(line, true);
}

void TEditorTabsheet::indentNewLine(int line)
{
    const int previous = line - 1;
    // Indentation is measured in columns. After a line indented by 2 that ends with a block
    // opener, an indent width of 2 gives 4.
    int indent = int(Editor->SendScintilla(Sci::SCI_GETLINEINDENTATION, previous));
    if (lineEndsWithBlockOpener(*Editor, previous))
        indent += m_settings.indentWidth;
    Editor->SendScintilla(Sci::SCI_SETLINEINDENTATION, line, indent);
    // Puts the caret behind the new indentation, where typing continues.
    Editor->SendScintilla(Sci::SCI_GOTOPOS, Editor->SendScintilla(Sci::SCI_GETLINEINDENTPOSITION, line));
}

// A closing word first on its line takes the indentation of the line that
// opened its block; when it was just typed, only right after its last letter.
void TEditorTabsheet::outdentClosingWord(int line, bool onlyWhenJustTyped)
{
    TBlockWord word;
    if (!closingWordStartingLine(*Editor, line, &word))
        return;
    const long caret = Editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    // The completing character is already in the text, so the word must end one position before
    // the caret. For "end;" with the word at 10, the word ends at 13 and the caret is at 14. A
    // character typed further along the line leaves its indentation alone.
    if (onlyWhenJustTyped && word.start + word.length != caret - 1)
        return;
    // A closing word without an opener has no line to align with and stays where it is.
    const std::optional<TBlockWord> opener = enclosingBlockOpener(*Editor, word.start);
    if (!opener)
        return;
    const int openerLine = int(Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, opener->start));
    const int indent = int(Editor->SendScintilla(Sci::SCI_GETLINEINDENTATION, openerLine));
    if (indent == Editor->SendScintilla(Sci::SCI_GETLINEINDENTATION, line))
        return;
    // The distance to the line end survives a change at the line's start, unlike the absolute
    // position. With "    end;" outdented from 4 to 2 and the caret at the end, the distance is 0
    // before and after.
    const long fromEnd = Editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line) - caret;
    const bool caretOnLine = Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret) == line;
    Editor->SendScintilla(Sci::SCI_SETLINEINDENTATION, line, indent);
    if (caretOnLine)
        Editor->SendScintilla(Sci::SCI_GOTOPOS, Editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line) - fromEnd);
}

// ---------------------------------------------------------------- block partner

void TEditorTabsheet::showBlockPartner()
{
    const long length = Editor->SendScintilla(Sci::SCI_GETLENGTH);
    // Clearing and filling act on the current indicator, so it has to be chosen before either.
    Editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, BlockPartnerIndicator);
    // The old boxes go before any of the early returns, or they would remain after the caret has
    // left the word.
    Editor->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0L, length);
    if (length > MaxPartnerTextBytes)
        return;
    const long caret = Editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const std::optional<TBlockWord> word = blockWordAt(*Editor, caret);
    if (!word)
        return;
    const std::optional<TBlockWord> partner = matchingBlockWord(*Editor, *word);
    if (!partner)
        return;
    // Both words are boxed, and only once a partner is found; a block word without one shows
    // nothing.
    Editor->SendScintilla(Sci::SCI_INDICATORFILLRANGE, word->start, word->length);
    Editor->SendScintilla(Sci::SCI_INDICATORFILLRANGE, partner->start, partner->length);
}

// ---------------------------------------------------------------- status

int TEditorTabsheet::CaretColumn() const
{
    const long caret = Editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long line = Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret);
    const long start = Editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    // Counts characters, not bytes, and from 1: after "né", which is 3 bytes long, the column is
    // 3. A tab counts as one character here, and virtual space past the line end is added.
    return int(Editor->SendScintilla(Sci::SCI_COUNTCHARACTERS, start, caret)
               + Editor->SendScintilla(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0)) + 1;
}

int TEditorTabsheet::TextLineCount() const
{
    const int lines = Editor->lines();
    const long length = Editor->SendScintilla(Sci::SCI_GETLENGTH);
    // The editor reports one line even for an empty text, hence the separate case.
    if (length == 0)
        return 0;
    const int last = int(Editor->SendScintilla(Sci::SCI_GETCHARAT, length - 1));
    // After a final line end the editor shows one more, empty line, which is not counted: "a\nb\n"
    // has 3 editor lines but gives 2, and "a\nb" gives 2 as well.
    return last == '\n' || last == '\r' ? lines - 1 : lines;
}
