#include "generator/generatorunit.h"

#include "generator/generator.h"
#include "main/imagelistunit.h"
#include "main/titlepanelunit.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

TgeneratorForm::TgeneratorForm(TGenerator &generator, QWidget *parent)
    : QWidget(parent)
    , m_generator(generator)
{
    setObjectName(QStringLiteral("generatorForm"));
    setWindowTitle(QStringLiteral("Generator Window"));
    setProperty("helpKeyword", QStringLiteral("HTML/MessageGenerator.html"));

    pnlTitle = new TTitlePanel(Qt::Horizontal, QStringLiteral("Generator Window"),
                               imageListIcon(ImageIndex::TitleGenerator),
                               QStringLiteral("Hide the message generator window"), this);
    connect(pnlTitle, &TTitlePanel::closeClicked, this, &TgeneratorForm::btnCloseClick);

    m_model = new QStandardItemModel(0, TGeneratorList::ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("DLC"), QStringLiteral("Data"),
                                        QStringLiteral("Cycle Time"), QStringLiteral("Key"),
                                        QStringLiteral("Count"), QStringLiteral("Comment")});
    vstGenerator = new QTreeView(this);
    vstGenerator->setObjectName(QStringLiteral("vstGenerator"));
    vstGenerator->setModel(m_model);
    vstGenerator->setRootIsDecorated(false);
    vstGenerator->setUniformRowHeights(true);
    vstGenerator->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstGenerator->setFrameShape(QFrame::NoFrame);
    vstGenerator->header()->setSectionsMovable(true);
    vstGenerator->header()->setStretchLastSection(false);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    vstGenerator->setFont(font);
    // The grid is monospaced; its header keeps the window font.
    vstGenerator->header()->setFont(QApplication::font());
    connect(vstGenerator->header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (m_applying)
            return;
        m_generator.List().SetColumnWidth(column, width);
        emit configModified();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    layout->addWidget(vstGenerator, 1);

    RefreshColumns();
}

void TgeneratorForm::RefreshColumns()
{
    m_applying = true;
    for (int column = 0; column < TGeneratorList::ColumnCount; ++column)
        vstGenerator->header()->resizeSection(column, m_generator.List().ColumnWidth(column));
    m_applying = false;
}

void TgeneratorForm::btnCloseClick()
{
    if (parentWidget())
        emit closeRequested();
}
