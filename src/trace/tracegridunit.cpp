// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/tracegridunit.h"

#include "trace/tracegridaccessibleunit.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

// Shows a two-level model as a flat run of equally high lines: each frame row takes one line, and
// the signal rows of an open frame follow directly below it. The open frames are kept as
// persistent indexes, from which a sorted cache of row and child count is built on demand; LineOf
// and IndexOfLine use it to translate between model indexes and lines. Painting, hit testing,
// scrolling and selection all go through that translation and RowHeight. Whatever changes the rows
// or the open set must end in rowsChanged, which drops the cache, adjusts the scroll bars and
// repaints. The column header is a separate child widget placed in the viewport's top margin and
// scrolled along with it.
TTraceGrid::TTraceGrid(QWidget *parent) : TUniformRowView(parent), m_header(new QHeaderView(Qt::Horizontal, this))
{
    setHorizontalScrollMode(ScrollPerPixel);
    // Line positions are computed as line times row height minus the vertical offset, which only
    // works when the scroll bars count pixels.
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionBehavior(SelectRows);
    setTabKeyNavigation(false); // Tab leaves the grid for the next control
    TTraceGridAccessible::Install();
    m_header->setObjectName(QStringLiteral("vstMessagesHeader"));
    // Widths and order of the columns decide the horizontal scroll range and where each cell is
    // painted, so any change in the header needs both steps.
    auto relayout = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(m_header, &QHeaderView::sectionResized, this, relayout);
    connect(m_header, &QHeaderView::sectionMoved, this, relayout);
    connect(m_header, &QHeaderView::sectionCountChanged, this, relayout);
    connect(m_header, &QHeaderView::geometriesChanged, this, relayout);
}

void TTraceGrid::setModel(QAbstractItemModel *model)
{
    // Drops the connections made below for the previous model; without this its changes would keep
    // resetting this view.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    // The open indexes belong to the old model and must be gone before lines are counted with the
    // new one.
    m_open.clear();
    QAbstractItemView::setModel(model);
    m_header->setModel(model);
    rowsChanged();
    if (!model)
        return;
    // The base view lays out moved rows later, after a timer; the lines change now.
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TTraceGrid::rowsChanged);
    // Insertion and resets arrive through the overridden rowsInserted and reset; removal, moves
    // and layout changes have no such override here and are connected by hand.
    connect(model, &QAbstractItemModel::rowsMoved, this, &TTraceGrid::rowsChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TTraceGrid::rowsChanged);
}

int TTraceGrid::RowHeight() const
{
    // The one place that sets the line height; it divides and multiplies every conversion between
    // pixels and lines, so lines cannot differ in height.
    return fontMetrics().height() + 4;
}

int TTraceGrid::frameRowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

const std::vector<TTraceGrid::OpenRow> &TTraceGrid::openRows() const
{
    // Rebuilt only after rowsChanged or a removal marked it stale, since painting and hit testing
    // ask for it many times in between.
    if (!m_openRowsValid) {
        m_openRows.clear();
        for (const QPersistentModelIndex &frame : m_open) {
            // Persistent indexes follow their rows through insertions and moves and turn invalid
            // when the row is removed; such leftovers are skipped here and erased at the next
            // close.
            if (!frame.isValid())
                continue;
            const int children = model()->rowCount(frame);
            // A row may be marked open and still have no children, because canOpen asks only
            // hasChildren; it then adds no lines.
            if (children > 0)
                m_openRows.push_back({frame.row(), children});
        }
        // LineOf and IndexOfLine stop at the first open row beyond their target, which is only
        // right in ascending row order; m_open is in the order of opening.
        std::sort(m_openRows.begin(), m_openRows.end(), [](const OpenRow &a, const OpenRow &b) { return a.row < b.row; });
        m_openRowsValid = true;
    }
    return m_openRows;
}

int TTraceGrid::LineCount() const
{
    // With 10 frame rows, row 2 open with 3 signals and row 5 open with 2, there are 10 + 3 + 2 =
    // 15 lines.
    int lines = frameRowCount();
    for (const OpenRow &open : openRows())
        lines += open.children;
    return lines;
}

int TTraceGrid::LineOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model())
        return -1;
    const QModelIndex parent = index.parent();
    if (parent.isValid()) {
        // A signal row has a line only while its frame is open; -1 tells callers to skip painting,
        // scrolling or selecting it.
        if (!isExpanded(parent))
            return -1;
        const int parentLine = LineOf(parent);
        // The first signal, row 0, sits directly below its frame's line, hence the added one.
        return parentLine < 0 ? -1 : parentLine + 1 + index.row();
    }
    int line = index.row();
    for (const OpenRow &open : openRows()) {
        if (open.row >= index.row())
            break;
        line += open.children;
    }
    return line;
}

QModelIndex TTraceGrid::IndexOfLine(int line, int column) const
{
    if (!model() || line < 0)
        return {};
    int before = 0; // signal lines above the frame row looked at
    for (const OpenRow &open : openRows()) {
        const int frameLine = open.row + before;
        // A line at or above this open frame row cannot be one of its signals, so the search ends
        // and the line is a frame row.
        if (line <= frameLine)
            break;
        if (line <= frameLine + open.children)
            return model()->index(line - frameLine - 1, column, model()->index(open.row, 0, rootIndex()));
        before += open.children;
    }
    return line - before < frameRowCount() ? model()->index(line - before, column, rootIndex()) : QModelIndex();
}

QModelIndex TTraceGrid::frameIndex(const QModelIndex &index)
{
    const QModelIndex parent = index.parent();
    // Leads from any cell, of a frame or of one of its signals, to column 0 of the frame row, the
    // form in which open rows are stored and compared.
    return (parent.isValid() ? parent : index).siblingAtColumn(0);
}

void TTraceGrid::rowsChanged()
{
    // Must come first: updateGeometries counts the lines for the scroll range and would otherwise
    // use the old open rows.
    m_openRowsValid = false;
    updateGeometries();
    viewport()->update();
#if QT_CONFIG(accessibility)
    // Building and sending the event is skipped while no assistive client is active. Sent, it
    // makes the grid's interface forget cells whose line may have shifted.
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
    }
#endif
}

// ---------------------------------------------------------------- opening rows

bool TTraceGrid::canOpen(const QModelIndex &frame) const
{
    // Only frame rows qualify. hasChildren may answer yes for a row that turns out to have no
    // signals, so a true result does not promise any lines.
    return frame.isValid() && !frame.parent().isValid() && model()->hasChildren(frame);
}

bool TTraceGrid::isExpanded(const QModelIndex &index) const
{
    if (!index.isValid() || index.parent().isValid())
        return false;
    // Open rows are stored at column 0, so an index of any column in the row is reduced to that
    // before comparing.
    const QModelIndex frame = index.siblingAtColumn(0);
    return std::any_of(m_open.begin(), m_open.end(), [&](const QPersistentModelIndex &open) { return open == frame; });
}

void TTraceGrid::setOpen(const QModelIndex &frame, bool open)
{
    // Nothing happens, and no signal is emitted, when the state is already right or the row cannot
    // open; this also keeps a row from entering m_open twice.
    if (open == isExpanded(frame) || (open && !canOpen(frame)))
        return;
    const QModelIndex at = frame.siblingAtColumn(0);
    if (open) {
        m_open.emplace_back(at);
    } else {
        // Closing also sweeps out entries whose rows have been removed, so the list does not keep
        // growing.
        m_open.erase(std::remove_if(m_open.begin(), m_open.end(),
                                    [&](const QPersistentModelIndex &index) { return !index.isValid() || index == at; }),
                     m_open.end());
        // A signal row that closes hands the cursor to its frame row.
        const QModelIndex current = currentIndex();
        // Its signal is about to lose its line, and a current index without a line could neither
        // be shown nor moved from. The cached open rows still hold this frame here, which does no
        // harm since LineOf counts only those above it.
        if (current.parent() == at)
            selectionModel()->setCurrentIndex(frame.siblingAtColumn(current.column()),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The lines and scroll bars are brought up to date before the signal goes out, so a receiver
    // asking for lines gets the new ones.
    rowsChanged();
    if (open)
        Q_EMIT expanded(at);
    else
        Q_EMIT collapsed(at);
}

void TTraceGrid::expand(const QModelIndex &index)
{
    setOpen(index, true);
}

void TTraceGrid::collapse(const QModelIndex &index)
{
    setOpen(index, false);
}

void TTraceGrid::setRootIsDecorated(bool show)
{
    m_rootDecorated = show;
    viewport()->update();
}

void TTraceGrid::setIndentation(int pixels)
{
    m_indentation = pixels;
    viewport()->update();
}

void TTraceGrid::selectRow(int row)
{
    // The row counts frames, not lines: with signals open above, its line is further down.
    const QModelIndex index = model()->index(row, 0, rootIndex());
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---------------------------------------------------------------- geometry

int TTraceGrid::visibleLines() const
{
    // Counts whole lines only, 10 for a height of 205 and a row height of 20, but at least one, so
    // that paging still moves in a very low window.
    return std::max(1, viewport()->height() / RowHeight());
}

QRect TTraceGrid::visualRect(const QModelIndex &index) const
{
    const int line = LineOf(index);
    // Empty for a signal of a closed frame and for a hidden column, which take no space on screen.
    if (line < 0 || m_header->isSectionHidden(index.column()))
        return {};
    return {m_header->sectionViewportPosition(index.column()), line * RowHeight() - verticalOffset(),
            m_header->sectionSize(index.column()), RowHeight()};
}

QRect TTraceGrid::arrowRect(int line) const
{
    if (!m_rootDecorated)
        return {};
    // The arrow sits in the first visible column in visual order, so it follows when columns are
    // moved or hidden. Its width must stay the same as the arrow drawn in paintEvent, or clicks
    // would miss it.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(column))
            return {m_header->sectionViewportPosition(column), line * RowHeight() - verticalOffset(), m_indentation,
                    RowHeight()};
    }
    return {};
}

void TTraceGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int line = LineOf(index);
    if (line < 0)
        return;
    scrollToRowTop(line * RowHeight(), RowHeight(), hint);
}

QModelIndex TTraceGrid::indexAt(const QPoint &point) const
{
    if (point.y() < 0)
        return {};
    const int column = m_header->logicalIndexAt(point.x());
    if (column < 0)
        return {};
    return IndexOfLine((point.y() + verticalOffset()) / RowHeight(), column);
}

void TTraceGrid::updateGeometries()
{
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    // Setting the margins can resize the viewport and lead back here through resizeEvent; changing
    // them only when they differ lets that nested call finish.
    if (viewportMargins().top() != headerHeight)
        setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    // Read after the margins are set, because the header fills the strip they leave above the
    // viewport.
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    setUniformScrollBars(LineCount(), RowHeight(), m_header->length());
    // Adjusting the range may have changed the scroll value, so the header takes the offset again
    // to stay aligned with the cells.
    m_header->setOffset(horizontalScrollBar()->value());
    QAbstractItemView::updateGeometries();
}

void TTraceGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void TTraceGrid::scrollContentsBy(int dx, int dy)
{
    // The header is not part of the viewport and does not move with it; only a sideways scroll
    // concerns it.
    if (dx != 0)
        m_header->setOffset(horizontalScrollBar()->value());
    viewport()->scroll(dx, dy);
}

bool TTraceGrid::isIndexHidden(const QModelIndex &index) const
{
    return m_header->isSectionHidden(index.column());
}

// ---------------------------------------------------------------- model changes

void TTraceGrid::reset()
{
    // Cleared before the base class runs, so that nothing it triggers works with the old open
    // rows.
    m_open.clear(); // the rows are new: nothing is open
    QAbstractItemView::reset();
    rowsChanged();
}

void TTraceGrid::doItemsLayout()
{
    // Nothing is laid out per row: the open rows are found again, that is all.
    QAbstractItemView::doItemsLayout();
    rowsChanged();
}

void TTraceGrid::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // The persistent indexes have moved with their rows, but the cached row numbers have not.
    rowsChanged();
}

void TTraceGrid::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The rows still exist at this point, so only the cache is dropped; the connection to
    // rowsRemoved does the full update once they are gone.
    m_openRowsValid = false;
}

void TTraceGrid::updateLine(int line)
{
    // A negative line means that the row is not shown, for instance a signal whose frame has just
    // closed.
    if (line >= 0)
        viewport()->update(QRect(0, line * RowHeight() - verticalOffset(), viewport()->width(), RowHeight()));
}

void TTraceGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The focus frame spans the row: both rows repaint whole.
    updateLine(LineOf(previous));
    updateLine(LineOf(current));
    // A hidden view does not scroll, and the auto-scroll setting is respected.
    if (current.isValid() && isVisible() && hasAutoScroll())
        scrollTo(current);
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(this);
        QAccessibleTableInterface *table = grid ? grid->tableInterface() : nullptr;
        if (table) {
            QAccessibleEvent event(this, QAccessible::Focus);
            event.setChild(grid->indexOfChild(table->cellAt(LineOf(current), current.column())));
            QAccessible::updateAccessibility(&event);
        }
    }
#endif
}

// ---------------------------------------------------------------- keys, mouse, selection

void TTraceGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus)) {
        // On a signal row the key acts on the frame it belongs to. The event is accepted even when
        // setOpen finds nothing to change, so the base class never sees these keys while there is
        // a current row.
        setOpen(frameIndex(current), event->key() == Qt::Key_Plus);
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void TTraceGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int line = (event->position().toPoint().y() + verticalOffset()) / RowHeight();
        const QModelIndex frame = IndexOfLine(line, 0);
        // Only the arrow of an openable frame row toggles. The base class is not called then, so
        // such a click leaves the selection alone, except when closing takes the cursor off a
        // signal.
        if (frame.isValid() && !frame.parent().isValid() && canOpen(frame)
            && arrowRect(line).contains(event->position().toPoint())) {
            setOpen(frame, !isExpanded(frame));
            event->accept();
            return;
        }
    }
    QAbstractItemView::mousePressEvent(event);
}

QModelIndex TTraceGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int lines = LineCount();
    if (lines == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    switch (cursorAction) {
    case MoveRight:
        // A closed row opens; an open one hands the cursor to its first signal;
        // where there is nothing to open, the columns scroll.
        if (!current.isValid() || current.parent().isValid() || !canOpen(current)) {
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            // Returning the current index tells the base class that the cursor stays, so scrolling
            // sideways does not alter the selection.
            return current;
        }
        if (!isExpanded(current)) {
            setOpen(current, true);
            return current;
        }
        // A row counted as open may have no signals after all; the cursor then stays. Otherwise it
        // keeps its column on the way to the first signal.
        return model()->rowCount(current.siblingAtColumn(0)) > 0 ? model()->index(0, column, current.siblingAtColumn(0))
                                                                   : current;
    case MoveLeft:
        // A signal row hands the cursor to its frame row; an open row closes;
        // else the columns scroll back.
        if (current.parent().isValid())
            return current.parent().siblingAtColumn(column);
        if (current.isValid() && isExpanded(current)) {
            setOpen(current, false);
            return current;
        }
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return current;
    default:
        // Up, down, paging and the ends work on lines, so the cursor passes through the signals of
        // open rows like any other row; -1 stands for no current row.
        return IndexOfLine(rowAfterCursorMove(cursorAction, current.isValid() ? LineOf(current) : -1, lines, visibleLines()),
                           column);
    }
}

void TTraceGrid::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const int lines = LineCount();
    if (lines == 0 || !selectionModel())
        return;
    const QRect normal = rect.normalized();
    const int rowHeight = RowHeight();
    const int first = std::clamp((normal.top() + verticalOffset()) / rowHeight, 0, lines - 1);
    const int last = std::clamp((normal.bottom() + verticalOffset()) / rowHeight, 0, lines - 1);
    const int lastColumn = model()->columnCount(rootIndex()) - 1;
    QItemSelection selection;
    for (int line = first; line <= last; ++line) {
        const QModelIndex index = IndexOfLine(line, 0);
        // One range is added per line because a selection range must lie under a single parent,
        // and neighbouring lines may be a frame and its signals.
        selection.select(index, index.siblingAtColumn(lastColumn));
    }
    selectionModel()->select(selection, command);
}

QRegion TTraceGrid::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        // Both ends are taken at column 0 since rows are highlighted whole; a range whose rows
        // have no line is left out.
        const int top = LineOf(QModelIndex(range.topLeft()).siblingAtColumn(0));
        const int bottom = LineOf(QModelIndex(range.bottomRight()).siblingAtColumn(0));
        if (top < 0 || bottom < 0)
            continue;
        const QRect lines(0, top * RowHeight() - verticalOffset(), area.width(), (bottom - top + 1) * RowHeight());
        region += lines.intersected(area);
    }
    return region;
}

// ---------------------------------------------------------------- painting

void TTraceGrid::paintEvent(QPaintEvent *event)
{
    const int lines = LineCount();
    if (lines == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    const int rowHeight = RowHeight();
    // Only the lines touched by the exposed area are painted, so the cost depends on the window
    // and not on the length of the trace.
    const auto [first, last] = rowsIn(area, rowHeight, lines);
    const QModelIndex current = currentIndex();
    QItemSelectionModel *selection = selectionModel();
    const bool focused = hasFocus();
    const QPalette::ColorGroup group = QPalette::Active; // as the cells paint themselves
    // Without keyboard focus the value is -1, which no painted line matches, so no focus frame is
    // drawn.
    const int currentLine = focused ? LineOf(current) : -1;

    // The columns in their visual order, without the hidden ones.
    std::vector<int> columns;
    columns.reserve(size_t(m_header->count()));
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(column))
            columns.push_back(column);
    }

    for (int line = first; line <= last; ++line) {
        const QModelIndex frame = IndexOfLine(line, 0);
        if (!frame.isValid())
            break;
        const QModelIndex parent = frame.parent();
        const bool signalRow = parent.isValid();
        const int top = line * rowHeight - verticalOffset();
        // Rows are selected whole, so column 0 answers for every cell of the line.
        const bool selected = selection && selection->isSelected(frame);
        for (size_t c = 0; c < columns.size(); ++c) {
            const int column = columns[c];
            QRect cell(m_header->sectionViewportPosition(column), top, m_header->sectionSize(column), rowHeight);
            // Columns scrolled out of the exposed area are skipped before the model is asked for
            // anything.
            if (cell.right() < area.left() || cell.left() > area.right())
                continue;
            if (c == 0) {
                // The branch area: the arrow of a frame row, the indentation of a signal row.
                const int indent = (m_rootDecorated ? m_indentation : 0) + (signalRow ? m_indentation : 0);
                // With an indentation of 16 and the arrows shown, a frame row's text starts 16
                // pixels in and a signal's 32. The strip is cut to the column's width so that it
                // does not paint over the next column.
                const QRect branch(cell.left(), top, std::min(indent, cell.width()), rowHeight);
                // The delegate gets only the rest of the cell, so the highlight under the arrow
                // has to be filled here or a selected row would start with a gap.
                if (selected)
                    painter.fillRect(branch, palette().brush(group, QPalette::Highlight));
                if (!signalRow && m_rootDecorated && canOpen(frame)) {
                    QStyleOption arrow;
                    arrow.initFrom(this);
                    arrow.rect = QRect(cell.left(), top, m_indentation, rowHeight);
                    arrow.state = QStyle::State_Item | QStyle::State_Children | QStyle::State_Enabled;
                    if (isExpanded(frame))
                        arrow.state |= QStyle::State_Open;
                    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &arrow, &painter, this);
                }
                cell.setLeft(cell.left() + indent);
            }
            // Built from the row and parent of the column 0 index, so the same loop serves frame
            // rows and signal rows.
            const QModelIndex index = model()->index(frame.row(), column, parent);
            option.rect = cell;
            // The option object is reused for all cells, so the state starts afresh here;
            // otherwise one row's selection would carry over to the next.
            option.state = QStyle::State_Enabled;
            if (isEnabled())
                option.state |= QStyle::State_Active;
            if (selected)
                option.state |= QStyle::State_Selected;
            itemDelegate()->paint(&painter, option, index);
        }
        // Drawn after all cells of the line, since the cells would otherwise paint over it.
        if (line == currentLine) {
            // One focus frame over the whole row.
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = QRect(0, top, std::max(viewport()->width(), m_header->length()), rowHeight);
            focus.state |= QStyle::State_KeyboardFocusChange;
            focus.backgroundColor = palette().color(group, selected ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}
