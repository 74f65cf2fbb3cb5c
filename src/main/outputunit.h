// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output window: the program's message pane. A read-only list of lines that
// the measurement control, the script handler, the scripts and the compile
// commands fill; the user can copy, cut, clear and save it. The lines live in
// TOutputLines; the window shows them through a list model.

#include "main/outputlines.h"

#include <QAbstractListModel>
#include <QTimer>
#include <QWidget>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TOutputLineView;
class TTitlePanel;

// The rows of the output list view, one per line of TOutputLines. New lines
// reach the views together, at most FlushIntervalMs after the first of them.
class TOutputLinesModel final : public QAbstractListModel, public TOutputLinesObserver {
    Q_OBJECT
public:
    TOutputLinesModel(TOutputLines &lines, QObject *parent);
    ~TOutputLinesModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void outputLineAdded(const QString &line) override;
    void outputLinesCleared() override;
    void outputLinesRemoved(int first, int count) override;

    static constexpr int FlushIntervalMs = 25;

    // Tells the views of the lines added since the last insertion.
    void Flush();

private:
    TOutputLines &m_lines;
    int m_rowCount = 0; // rows the views know of; follows m_lines inside the begin/end brackets
    QTimer m_flushTimer; // runs while lines wait for the views
};

class TOutputForm : public QWidget {
    Q_OBJECT
public:
    explicit TOutputForm(QWidget *parent = nullptr);
    ~TOutputForm() override;

    // The line list; callers add one line per call.
    TOutputLines &OutputLines() { return m_lines; }
    void ClearOutput();
    bool OutputEmpty() const { return m_outputEmpty; }

    // The clipboard text of Copy: the selected lines as one entry, or every line;
    // each entry followed by CR LF. Empty when the window holds no lines.
    QString ClipboardText() const;
    // The lines added so far reach the list now instead of with the next batch.
    void FlushLines();
    // Writes every line, each ended by a line break, replacing the file.
    // Throws std::runtime_error when the file cannot be written.
    void SaveToFile(const QString &fileName) const;

    void btnCopyClick();
    void btnCutClick();
    void btnClearClick();
    void btnSaveClick();
    void btnCloseClick();

    TTitlePanel *pnlTitle = nullptr;
    QToolBar *tbEdit = nullptr; // hidden: the context menu offers the same commands
    TOutputLineView *mmoOutput = nullptr;
    QMenu *PopupMenuOutput = nullptr;
    QAction *mnuCut = nullptr;
    QAction *mnuCopy = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuClear = nullptr;
    QToolButton *btnCut = nullptr;
    QToolButton *btnCopy = nullptr;
    QToolButton *btnClear = nullptr;
    QToolButton *btnSave = nullptr;

Q_SIGNALS:
    // The close button of the docked window: the main window hides it.
    void closeRequested();

protected:
    // The file name chosen in the save dialog; empty when cancelled. Tests override it.
    virtual QString chooseSaveFileName();

private:
    void SetOutputEmpty(bool value);
    void mmoOutputChange();
    // Widens the rows to the widest of these lines, if wider.
    void fitRowWidth(int first, int last);
    QList<int> selectedRows() const;

    TOutputLines m_lines;
    TOutputLinesModel *m_model = nullptr;
    bool m_outputEmpty = true;
    int m_widestLine = 0;         // pixels, with the text margins
};
