#include "trace/traceunit.h"

#include "main/imagelistunit.h"
#include "main/titlepanelunit.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

TtraceForm::TtraceForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("traceForm"));
    setWindowTitle(QStringLiteral("Trace Window"));
    setProperty("helpKeyword", QStringLiteral("HTML/MessageTrace.html"));

    pnlTitle = new TTitlePanel(Qt::Horizontal, QStringLiteral("Trace Window"),
                               imageListIcon(ImageIndex::TitleTrace), QString(), this);

    m_model = new QStandardItemModel(0, TraceWindowSettings::ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("ID"), QStringLiteral("Dir"),
                                        QStringLiteral("DLC"), QStringLiteral("Data"),
                                        QStringLiteral("Cycle Time"), QStringLiteral("Count")});
    vstMessages = new QTreeView(this);
    vstMessages->setObjectName(QStringLiteral("vstMessages"));
    vstMessages->setModel(m_model);
    vstMessages->setRootIsDecorated(false);
    vstMessages->setUniformRowHeights(true);
    vstMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstMessages->setSortingEnabled(true);
    vstMessages->setFrameShape(QFrame::NoFrame);
    vstMessages->header()->setSectionsMovable(true);
    vstMessages->header()->setStretchLastSection(false);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    vstMessages->setFont(font);
    // The grid is monospaced; its header keeps the window font.
    vstMessages->header()->setFont(QApplication::font());
    connect(vstMessages->header(), &QHeaderView::sectionResized, this, [this] {
        if (!m_applying)
            emit configModified();
    });
    connect(vstMessages->header(), &QHeaderView::sortIndicatorChanged, this, [this] {
        if (!m_applying)
            emit configModified();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    layout->addWidget(vstMessages, 1);

    ResetSettings();
}

void TtraceForm::MeasurementStarted()
{
    ResetView();
    m_paused = false;
}

void TtraceForm::MeasurementStopped()
{
    m_paused = false;
}

void TtraceForm::Rebuild() {}

void TtraceForm::ResetView()
{
    m_model->removeRows(0, m_model->rowCount());
}

void TtraceForm::SetPaused(bool value)
{
    m_paused = value;
}

void TtraceForm::SetScrolling(bool value)
{
    if (value == m_scrolling)
        return;
    m_scrolling = value;
    Rebuild();
}

int TtraceForm::RowCount() const
{
    return m_model->rowCount();
}

bool TtraceForm::HasFocusedMsg() const
{
    return vstMessages->currentIndex().isValid();
}

void TtraceForm::mnuCopyClick() {}

TraceWindowSettings TtraceForm::Settings() const
{
    TraceWindowSettings settings;
    for (int column = 0; column < TraceWindowSettings::ColumnCount; ++column)
        settings.ColumnWidths[size_t(column)] = vstMessages->header()->sectionSize(column);
    settings.SortColumn = vstMessages->header()->sortIndicatorSection();
    settings.SortAscending = vstMessages->header()->sortIndicatorOrder() == Qt::AscendingOrder;
    return settings;
}

void TtraceForm::ApplySettings(const TraceWindowSettings &settings)
{
    m_applying = true;
    for (int column = 0; column < TraceWindowSettings::ColumnCount; ++column)
        vstMessages->header()->resizeSection(column, settings.ColumnWidths[size_t(column)]);
    vstMessages->header()->setSortIndicator(settings.SortColumn,
                                            settings.SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_applying = false;
}
