// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configtreemodel.h"

#include "main/imageindex.h"

// Presents five fixed folders and their children as a two-level, one-column Qt item model. Folder
// nodes are filled once here, while rebuild() replaces the children wholesale and the single-item
// methods change one row between the matching Qt notifications. An index holds no pointer: its row
// and internalId suffice to find the node again, with internalId 0 marking a folder and folder + 1
// marking a child. The navigation methods encode and decode that scheme, and nodeAt() turns an
// index into the node that data() and flags() answer from.
ConfigTreeModel::ConfigTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    m_folders[HardwareFolder] = {folderText(HardwareFolder), ImageIndex::CanHardwareFolder, {}};
    m_folders[FiltersFolder] = {folderText(FiltersFolder), ImageIndex::FiltersFolder, {}};
    m_folders[ScriptsFolder] = {folderText(ScriptsFolder), ImageIndex::ScriptsFolder, {}};
    m_folders[DatabasesFolder] = {folderText(DatabasesFolder), ImageIndex::DatabasesFolder, {}};
    m_folders[ReplaysFolder] = {folderText(ReplaysFolder), ImageIndex::LoadLog, {}};
}

QString ConfigTreeModel::folderText(Folder folder)
{
    // FolderCount is listed although it is no folder, so the switch covers the whole enum; it
    // falls through to the empty string.
    switch (folder) {
    case HardwareFolder:
        return QStringLiteral("CAN hardware");
    case FiltersFolder:
        return QStringLiteral("Message filters");
    case ScriptsFolder:
        return QStringLiteral("Scripts");
    case DatabasesFolder:
        return QStringLiteral("Databases");
    case ReplaysFolder:
        return QStringLiteral("Replays");
    case FolderCount:
        break;
    }
    return {};
}

void ConfigTreeModel::rebuild(const Node &canInterface, std::vector<Node> filters, std::vector<Node> scripts,
                              std::vector<Node> databases, std::vector<Node> replays)
{
    // The reset invalidates every index held outside and makes views drop expansion and selection,
    // so a caller has to restore both afterwards.
    beginResetModel();
    m_children[HardwareFolder] = {canInterface};
    m_children[FiltersFolder] = std::move(filters);
    m_children[ScriptsFolder] = std::move(scripts);
    m_children[DatabasesFolder] = std::move(databases);
    m_children[ReplaysFolder] = std::move(replays);
    endResetModel();
}

void ConfigTreeModel::appendChild(Folder folder, const Node &node)
{
    // The new row equals the old child count and must be taken before the insertion: with 3
    // children the node becomes row 3.
    const int row = childCount(folder);
    beginInsertRows(folderIndex(folder), row, row);
    m_children[folder].push_back(node);
    endInsertRows();
}

void ConfigTreeModel::removeChild(Folder folder, int row)
{
    if (row < 0 || row >= childCount(folder))
        return;
    // Views must hear of the removal while the row still exists, so the erase stands between the
    // begin and end calls.
    beginRemoveRows(folderIndex(folder), row, row);
    m_children[folder].erase(m_children[folder].begin() + row);
    endRemoveRows();
}

void ConfigTreeModel::setChildText(Folder folder, int row, const QString &text)
{
    if (row < 0 || row >= childCount(folder))
        return;
    m_children[folder][size_t(row)].text = text;
    const QModelIndex changed = childIndex(folder, row);
    // No role list is given, so views refresh everything about the row, the tooltip included.
    Q_EMIT dataChanged(changed, changed);
}

void ConfigTreeModel::setChild(Folder folder, int row, const Node &node)
{
    if (row < 0 || row >= childCount(folder))
        return;
    m_children[folder][size_t(row)] = node;
    const QModelIndex changed = childIndex(folder, row);
    Q_EMIT dataChanged(changed, changed);
}

QModelIndex ConfigTreeModel::folderIndex(Folder folder) const
{
    return createIndex(folder, 0, TopLevel);
}

QModelIndex ConfigTreeModel::childIndex(Folder folder, int row) const
{
    if (row < 0 || row >= childCount(folder))
        return {};
    // The folder is stored one higher to keep 0 free for top-level nodes. Row 2 of FiltersFolder
    // (1) gets internalId 2, and parentFolder() turns that back into 1.
    return createIndex(row, 0, quintptr(folder) + 1);
}

QModelIndex ConfigTreeModel::findRootNode(const QString &text) const
{
    for (int folder = 0; folder < FolderCount; ++folder) {
        if (m_folders[folder].text == text)
            return folderIndex(Folder(folder));
    }
    return {};
}

int ConfigTreeModel::parentFolder(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() == TopLevel)
        return -1;
    return int(index.internalId() - 1);
}

int ConfigTreeModel::folderOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() != TopLevel)
        return -1;
    return index.row();
}

int ConfigTreeModel::firstChildWithText(Folder folder, const QString &text) const
{
    const std::vector<Node> &children = m_children[folder];
    for (size_t row = 0; row < children.size(); ++row) {
        if (children[row].text == text)
            return int(row);
    }
    return -1;
}

QModelIndex ConfigTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // Without a parent the row is itself the folder number; row 5 equals FolderCount and gives an
    // invalid index.
    if (!parent.isValid())
        return row < FolderCount ? folderIndex(Folder(row)) : QModelIndex();
    const int folder = folderOf(parent);
    // Children are leaves: folderOf() returns -1 for them, so nothing can lie below one.
    return folder < 0 ? QModelIndex() : childIndex(Folder(folder), row);
}

QModelIndex ConfigTreeModel::parent(const QModelIndex &child) const
{
    const int folder = parentFolder(child);
    return folder < 0 ? QModelIndex() : folderIndex(Folder(folder));
}

int ConfigTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return FolderCount;
    const int folder = folderOf(parent);
    return folder < 0 ? 0 : childCount(Folder(folder));
}

int ConfigTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

const ConfigTreeModel::Node *ConfigTreeModel::nodeAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const int folder = folderOf(index);
    if (folder >= 0)
        return &m_folders[folder];
    const int parent = parentFolder(index);
    // An index kept from before a removal can point past the end, so the row is checked again
    // before the vector is accessed.
    if (parent < 0 || index.row() >= childCount(Folder(parent)))
        return nullptr;
    return &m_children[parent][size_t(index.row())];
}

QVariant ConfigTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Configuration");
    return QAbstractItemModel::headerData(section, orientation, role);
}

QVariant ConfigTreeModel::data(const QModelIndex &index, int role) const
{
    const Node *node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return node->text;
    case Qt::ToolTipRole:
        return node->toolTip.isEmpty() ? node->text : node->toolTip;
    case ImageIndexRole:
        return node->image;
    default:
        return {};
    }
}

Qt::ItemFlags ConfigTreeModel::flags(const QModelIndex &index) const
{
    return nodeAt(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
