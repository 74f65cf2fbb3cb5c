#pragma once
// The generator window: the list of messages to transmit, docked in the main
// window's generator panel. This is its frame (title bar with close button and
// the list's header) over the generator logic; the list's rows and commands
// build on it.

#include <QWidget>

class QStandardItemModel;
class QTreeView;
class TGenerator;
class TTitlePanel;

class TgeneratorForm : public QWidget {
    Q_OBJECT
public:
    TgeneratorForm(TGenerator &generator, QWidget *parent = nullptr);

    TGenerator &Generator() { return m_generator; }
    // The column widths follow the generator list (loaded, reset).
    void RefreshColumns();

    void btnCloseClick();

    TTitlePanel *pnlTitle = nullptr;
    QTreeView *vstGenerator = nullptr;

signals:
    // The close button of the docked window: the main window hides it.
    void closeRequested();
    void configModified();

private:
    TGenerator &m_generator;
    QStandardItemModel *m_model = nullptr;
    bool m_applying = false; // widths being applied: no configModified
};
