#pragma once
// The configuration explorer: the tree of the configuration's CAN interface,
// message filters and scripts, docked in the main window's left panel. This is
// its frame (title bar with close button and the tree); the commands on the
// tree's nodes build on it.

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class TMessageFilterManager;
class TTitlePanel;
struct ExplorerSettings;

class TConfigForm : public QWidget {
    Q_OBJECT
public:
    TConfigForm(ExplorerSettings &explorer, TMessageFilterManager &filters, QWidget *parent = nullptr);

    ExplorerSettings &Explorer() { return m_explorer; }

    // The three folders with their children, fully expanded; the CAN interface selected.
    void RebuildTree();
    QTreeWidgetItem *FindRootNode(const QString &text) const;
    // Drops scripts whose file is gone; rebuilds the tree and reports a change when any left.
    void RemoveMissingScripts();

    void btnCloseClick();

    TTitlePanel *pnlTitle = nullptr;
    QTreeWidget *ttvConfig = nullptr;

signals:
    void closeRequested();
    void configModified();

private:
    ExplorerSettings &m_explorer;
    TMessageFilterManager &m_filters;
};
