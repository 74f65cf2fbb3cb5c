// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree of the configuration explorer as an item model without widgets:
// five top-level folders ("CAN hardware", "Message filters", "Scripts",
// "Databases", "Replays") and
// their children. It is a picture of the configuration taken by rebuild();
// the explorer keeps it in step when it adds or removes a single item. Each
// node carries the index of its picture in the main window's image list; the
// window turns it into an icon.

#include <QAbstractItemModel>

#include <vector>

class ConfigTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Folder : int { HardwareFolder = 0, FiltersFolder = 1, ScriptsFolder = 2, DatabasesFolder = 3, ReplaysFolder = 4,
                   FolderCount = 5 };
    static constexpr int ImageIndexRole = Qt::UserRole + 1; // int, index into the main window's image list

    struct Node {
        QString text;
        int image = -1;
        QString toolTip; // empty: the text
    };

    explicit ConfigTreeModel(QObject *parent = nullptr);

    static QString folderText(Folder folder);

    // Replaces every child of the folders.
    void rebuild(const Node &canInterface, std::vector<Node> filters, std::vector<Node> scripts,
                 std::vector<Node> databases = {}, std::vector<Node> replays = {});
    void appendChild(Folder folder, const Node &node);
    void removeChild(Folder folder, int row);
    void setChildText(Folder folder, int row, const QString &text);
    void setChild(Folder folder, int row, const Node &node);

    int childCount(Folder folder) const { return int(m_children[folder].size()); }
    QModelIndex folderIndex(Folder folder) const;
    QModelIndex childIndex(Folder folder, int row) const;
    // The top-level node with that text; invalid when there is none.
    QModelIndex findRootNode(const QString &text) const;
    // The folder a node lies in; -1 for a top-level node or an invalid index.
    int parentFolder(const QModelIndex &index) const;
    // The folder a top-level node stands for; -1 for a child or an invalid index.
    int folderOf(const QModelIndex &index) const;
    // Row of the first child of folder with that text; -1 when none.
    int firstChildWithText(Folder folder, const QString &text) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The tree's one column, "Configuration" (its header is hidden, but screen readers read it).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // internalId of a top-level node; children carry their folder + 1.
    static constexpr quintptr TopLevel = 0;
    const Node *nodeAt(const QModelIndex &index) const;

    Node m_folders[FolderCount];
    std::vector<Node> m_children[FolderCount];
};
