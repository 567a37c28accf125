/*
 * Edits the layout of a tool bar in place: m_bar holds the layout, and the lists are filled from
 * it. Choosing a section runs showSection; a tick goes through itemTicked to setShown, and the
 * arrow buttons go through moveCurrent to moveItem, both followed by showBar. A drag works the
 * other way round: the list has changed already, and shownReordered hands its order to the bar.
 * While m_filling is set, itemTicked and shownReordered do nothing, so a refill cannot act on the
 * bar.
 */
#include "editor/TSpeedBarSetup.h"

#include "controls/WindowCaption.h"
#include "editor/TSpeedBar.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {
constexpr int ActionRole = Qt::UserRole + 1;

QAction* actionOf(const QListWidgetItem* item)
{
    // The cast is valid because newItem stores a QAction under this role; nothing else may be put
    // there.
    return item ? static_cast<QAction*>(item->data(ActionRole).value<QObject*>()) : nullptr;
}

QListWidgetItem* newItem(QAction* a)
{
    auto* item = new QListWidgetItem(a->icon(), a->text());
    item->setData(ActionRole, QVariant::fromValue<QObject*>(a));
    item->setToolTip(a->toolTip());
    return item;
}
} // namespace

TSpeedBarSetup::TSpeedBarSetup(TSpeedBar& bar, QWidget* parent) : QDialog(parent), m_bar(bar)
{
    setCaption(*this, u"Настройка линейки инструментов"_s);
    // The items and the bar's order one above the other: each list is as wide as the longest
    // caption, and the window still fits a small screen.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u"Разделы:"_s), 0, 0);
    grid->addWidget(new QLabel(u"Кнопки:"_s), 0, 1);
    SectionList = new QListWidget;
    ItemList = new QListWidget;
    ShownList = new QListWidget;
    ShownList->setDragDropMode(QAbstractItemView::InternalMove);
    ShownList->setDefaultDropAction(Qt::MoveAction);
    grid->addWidget(SectionList, 1, 0, 3, 1);
    grid->addWidget(ItemList, 1, 1);
    grid->addWidget(new QLabel(u"На линейке:"_s), 2, 1);
    grid->addWidget(ShownList, 3, 1);
    auto* arrows = new QVBoxLayout;
    UpBtn = new QPushButton(u"Выше"_s);
    DownBtn = new QPushButton(u"Ниже"_s);
    arrows->addWidget(UpBtn);
    arrows->addWidget(DownBtn);
    arrows->addStretch();
    grid->addLayout(arrows, 3, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // showSection finds the section by this text, so captions must differ: of two equal ones, only
    // the first section's items would be listed.
    for (const QString& s : bar.sections())
        SectionList->addItem(s);
    connect(SectionList, &QListWidget::currentRowChanged, this, &TSpeedBarSetup::showSection);
    connect(ItemList, &QListWidget::itemChanged, this, &TSpeedBarSetup::itemTicked);
    connect(ShownList->model(), &QAbstractItemModel::rowsMoved, this, &TSpeedBarSetup::shownReordered);
    connect(UpBtn, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    // Close has the reject role, so its click arrives as rejected; the changes are on the bar
    // already, and the dialog ends as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    // The connections must be in place by now, as fitLists relies on currentRowChanged to fill
    // ItemList. showBar goes first because fitLists measures ShownList too.
    showBar();
    fitLists();
    SectionList->setCurrentRow(0);
    resize(std::max(640, sizeHint().width()), 480);
}

// Widths for the longest caption of every section, so that no caption is cut.
void TSpeedBarSetup::fitLists()
{
    const auto extra = [](const QListWidget* list) {
        // Room for the frame on both sides, a vertical scroll bar and 8 spare pixels: a frame of 1
        // and a scroll bar of 16 add 26.
        return 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    };
    int items = ShownList->sizeHintForColumn(0);
    for (int r = 0; r < SectionList->count(); ++r) {
        // Selecting a row runs showSection at once, so ItemList holds that section when it is
        // measured. The loop ends on the last section; the constructor then goes back to the
        // first.
        SectionList->setCurrentRow(r);
        items = std::max(items, ItemList->sizeHintForColumn(0));
    }
    SectionList->setFixedWidth(SectionList->sizeHintForColumn(0) + extra(SectionList));
    ItemList->setMinimumWidth(items + extra(ItemList));
    ShownList->setMinimumWidth(items + extra(ShownList));
}

void TSpeedBarSetup::showSection()
{
    m_filling = true;
    ItemList->clear();
    if (const QListWidgetItem* s = SectionList->currentItem())
        for (QAction* a : m_bar.sectionItems(s->text())) {
            QListWidgetItem* item = newItem(a);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(m_bar.isShown(a) ? Qt::Checked : Qt::Unchecked);
            ItemList->addItem(item);
        }
    m_filling = false;
}

void TSpeedBarSetup::showBar()
{
    // Taken before clear, which deletes the list items. The action outlives them, so its new row
    // can be selected and repeated clicks on an arrow button keep moving the same item.
    const QAction* current = actionOf(ShownList->currentItem());
    m_filling = true;
    ShownList->clear();
    for (QAction* a : m_bar.shownItems()) {
        ShownList->addItem(newItem(a));
        if (a == current)
            ShownList->setCurrentRow(ShownList->count() - 1);
    }
    m_filling = false;
}

void TSpeedBarSetup::itemTicked(QListWidgetItem* item)
{
    if (m_filling)
        return;
    m_bar.setShown(actionOf(item), item->checkState() == Qt::Checked);
    showBar();
}

void TSpeedBarSetup::shownReordered()
{
    if (m_filling)
        return;
    QStringList names;
    for (int i = 0; i < ShownList->count(); ++i)
        names << actionOf(ShownList->item(i))->objectName();
    m_bar.setLayoutNames(names);
}

void TSpeedBarSetup::moveCurrent(int step)
{
    QAction* a = actionOf(ShownList->currentItem());
    if (!a)
        return;
    // Stepping up from row 0 asks for -1, which moveItem clamps to 0, so the ends of the list need
    // no check here.
    m_bar.moveItem(a, ShownList->currentRow() + step);
    showBar();
}

} // namespace kestrel
