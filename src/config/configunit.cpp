#include "config/configunit.h"

#include "config/explorersettings.h"
#include "filters/messagefilter.h"
#include "main/imagelistunit.h"
#include "main/titlepanelunit.h"

#include <QFileInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

TConfigForm::TConfigForm(ExplorerSettings &explorer, TMessageFilterManager &filters, QWidget *parent)
    : QWidget(parent)
    , m_explorer(explorer)
    , m_filters(filters)
{
    setObjectName(QStringLiteral("ConfigForm"));
    setWindowTitle(QStringLiteral("Configuration Explorer"));
    setProperty("helpKeyword", QStringLiteral("HTML/ConfigurationExplorer.html"));

    pnlTitle = new TTitlePanel(Qt::Horizontal, QStringLiteral("Configuration"),
                               imageListIcon(ImageIndex::TitleConfigExplorer),
                               QStringLiteral("Hide the configuration explorer window"), this);
    connect(pnlTitle, &TTitlePanel::closeClicked, this, &TConfigForm::btnCloseClick);

    ttvConfig = new QTreeWidget(this);
    ttvConfig->setObjectName(QStringLiteral("ttvConfig"));
    ttvConfig->setHeaderHidden(true);
    ttvConfig->setColumnCount(1);
    ttvConfig->setFrameShape(QFrame::NoFrame);
    ttvConfig->setIconSize(QSize(16, 16));
    ttvConfig->setUniformRowHeights(true);
    ttvConfig->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    layout->addWidget(ttvConfig, 1);

    RebuildTree();
}

void TConfigForm::RebuildTree()
{
    ttvConfig->setUpdatesEnabled(false);
    ttvConfig->clear();
    auto addNode = [](QTreeWidgetItem *parent, const QString &text, int image) {
        auto *node = new QTreeWidgetItem(parent, {text});
        node->setIcon(0, imageListIcon(image));
        return node;
    };
    auto *hardware = new QTreeWidgetItem(ttvConfig, {QStringLiteral("CAN hardware")});
    hardware->setIcon(0, imageListIcon(ImageIndex::CanHardwareFolder));
    QTreeWidgetItem *canNode = addNode(hardware, m_explorer.CanName, ImageIndex::CanInterface);

    auto *filters = new QTreeWidgetItem(ttvConfig, {QStringLiteral("Message filters")});
    filters->setIcon(0, imageListIcon(ImageIndex::FiltersFolder));
    for (int index = 0; index < m_filters.Count(); ++index) {
        const TMessageFilter *filter = m_filters.Get(index);
        addNode(filters, filter->Name(),
                filter->FilterType() == 1 ? ImageIndex::PassFilter : ImageIndex::StopFilter);
    }

    auto *scripts = new QTreeWidgetItem(ttvConfig, {QStringLiteral("Scripts")});
    scripts->setIcon(0, imageListIcon(ImageIndex::ScriptsFolder));
    for (const QString &script : std::as_const(m_explorer.Scripts))
        addNode(scripts, QFileInfo(script).fileName(), ImageIndex::Script);

    ttvConfig->expandAll();
    ttvConfig->setCurrentItem(canNode);
    ttvConfig->setUpdatesEnabled(true);
}

QTreeWidgetItem *TConfigForm::FindRootNode(const QString &text) const
{
    for (int index = 0; index < ttvConfig->topLevelItemCount(); ++index) {
        if (ttvConfig->topLevelItem(index)->text(0) == text)
            return ttvConfig->topLevelItem(index);
    }
    return nullptr;
}

void TConfigForm::RemoveMissingScripts()
{
    if (m_explorer.RemoveMissingScripts() > 0) {
        emit configModified();
        RebuildTree();
    }
}

void TConfigForm::btnCloseClick()
{
    if (parentWidget())
        emit closeRequested();
}
