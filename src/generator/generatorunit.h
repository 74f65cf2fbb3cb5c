// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The generator window: the list of messages to transmit, docked in the main
// window's generator panel. A list view over the generator model, the commands
// of its pop-up menu (new, edit, cut, copy, paste, delete, clear all), the
// double click that sends during a measurement, sorting by a header click and
// the 100 ms refresh that lets the Count column follow the transmissions.

#include <QWidget>

#include <functional>

#include <utility>

class QAction;
class QMenu;
class QModelIndex;
class QKeyEvent;
class QKeySequence;
class QTimer;
class TEditMessageDialog;
class QTreeView;
class TGenerator;
class TGeneratorModel;
class TDatabaseSet;
class TTitlePanel;
struct TTreeData;

class TgeneratorForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int RefreshIntervalMs = 100; // TmrRefresh

    TgeneratorForm(TGenerator &generator, QWidget *parent = nullptr);
    ~TgeneratorForm() override;

    TGenerator &Generator() { return m_generator; }
    TGeneratorModel *Model() const { return m_model; }
    // Column widths and sort indicator follow the generator list (loaded, reset).
    void RefreshColumns();

    // The focused entry's row, -1 without one.
    int FocusedRow() const;
    // The first and last row the list shows; {-1, -1} when it shows none.
    std::pair<int, int> VisibleRows() const;
    // Tells the list view that the rows it shows may have changed.
    void RefreshVisibleRows();

    // Opens the edit dialog on the entry; true when the user confirmed and the
    // entry took the dialog's values.
    bool EditMessage(TTreeData &entry);
    // Where the edit dialog finds the signal databases (asked at each edit); none: no signal table.
    void SetDatabaseSource(std::function<const TDatabaseSet *()> source) { m_databaseSource = std::move(source); }
    // Appends a copy of source (the new-message defaults without one); New
    // opens the dialog on it and drops it again on Cancel. The new row's index,
    // -1 when none remains.
    int AppendMessage(const TTreeData *source, bool openDialog);
    void DeleteMessage(int row);

    void actNewExecute();
    void actEditExecute();
    void actCutExecute();
    void actCopyExecute();
    void actPasteExecute();
    void actDeleteExecute();
    void actClearAllExecute();
    // Enables the menu's items for the focused entry, the clipboard and the list.
    void PpmGeneratorPopup();
    void vstGeneratorColumnDblClick(const QModelIndex &index);
    void vstGeneratorHeaderClick(int column);
    void TmrRefreshTimer();
    void btnCloseClick();

    TTitlePanel *pnlTitle = nullptr;
    QTreeView *vstGenerator = nullptr;
    QMenu *PpmGenerator = nullptr;
    QTimer *TmrRefresh = nullptr;
    QAction *actNew = nullptr;
    QAction *actEdit = nullptr;
    QAction *actCut = nullptr;
    QAction *actCopy = nullptr;
    QAction *actPaste = nullptr;
    QAction *actDelete = nullptr;
    QAction *actClearAll = nullptr;

Q_SIGNALS:
    // The close button of the docked window: the main window hides it.
    void closeRequested();
    void configModified();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The confirmation box (Yes and No); true for Yes.
    virtual bool askQuestion(const QString &question);
    // Shows the loaded edit dialog modally; its result.
    virtual int execDialog(TEditMessageDialog &dialog);

private:
    QAction *makeAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                        const QString &hint, int image, void (TgeneratorForm::*handler)());
    QAction *actionForKey(const QKeyEvent *event) const;
    void sortAndShow(const TTreeData *keepFocused);

    TGenerator &m_generator;
    TGeneratorModel *m_model = nullptr;
    std::function<const TDatabaseSet *()> m_databaseSource;
    QList<QAction *> m_actions; // ActListGenerator, in menu order
    bool m_applying = false;    // widths being applied: no configModified
    bool m_headerRightPressed = false;
};
