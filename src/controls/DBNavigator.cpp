#include "controls/DBNavigator.h"

#include "controls/NavigationGlyph.h"
#include "controls/Prompter.h"
#include "controls/QuietCursor.h"
#include "data/DataSet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace kestrel {

namespace {

QIcon glyph(DBNavigator::Button b)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    auto triangle = [&](qreal x, bool left) { p.drawPath(navigationTriangle(x, left)); };
    switch (b) {
    case DBNavigator::nbFirst:
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle(6, true);
        break;
    case DBNavigator::nbPrior:
        triangle(5, true);
        break;
    case DBNavigator::nbNext:
        triangle(6, false);
        break;
    case DBNavigator::nbLast:
        triangle(5, false);
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case DBNavigator::nbInsert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case DBNavigator::nbDelete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case DBNavigator::nbEdit: {
        QPainterPath path;
        path.moveTo(3, 12);
        path.lineTo(8, 4);
        path.lineTo(13, 12);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case DBNavigator::nbPost:
        p.setPen(QPen(QColor(20, 120, 20), 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
        break;
    case DBNavigator::nbCancel:
        p.setPen(QPen(QColor(170, 30, 30), 2.2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case DBNavigator::nbRefresh:
        p.setPen(QPen(ink, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(9, 1), QPointF(13, 4), QPointF(9, 6)}));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

class DBNavigator::Link : public data::DataLink
{
public:
    explicit Link(DBNavigator& nav) : m_nav(nav) {}
    void activeChanged() override { m_nav.updateButtons(); }
    void dataSetChanged() override { changed(); }
    void dataSetScrolled(int) override { changed(); }
    void editingChanged() override { changed(); }

private:
    void changed()
    {
        if (!QuietCursor::moving(dataSet()))
            m_nav.updateButtons();
    }
    DBNavigator& m_nav;
};

DBNavigator::DBNavigator(QWidget* parent)
    : QWidget(parent), m_link(std::make_unique<Link>(*this)), m_deleteQuestion(u"Удалить запись?"_qs)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        const auto b = Button(i);
        auto* button = new QToolButton(this);
        button->setIcon(glyph(b));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        connect(button, &QToolButton::clicked, this, [this, b] { BtnClick(b); });
        layout->addWidget(button);
        m_buttons[size_t(i)] = button;
    }
    updateButtons();
}

DBNavigator::~DBNavigator()
{
    if (m_link->dataSet())
        m_link->dataSet()->detach(m_link.get());
}

void DBNavigator::setDataSource(data::DataSet* dataSet)
{
    if (m_link->dataSet())
        m_link->dataSet()->detach(m_link.get());
    if (dataSet)
        dataSet->attach(m_link.get());
    updateButtons();
}

data::DataSet* DBNavigator::dataSource() const
{
    return m_link->dataSet();
}

void DBNavigator::setHints(const QStringList& hints)
{
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[size_t(i)]->setToolTip(hints.value(i));
}

QStringList DBNavigator::hints() const
{
    QStringList out;
    for (const QToolButton* b : m_buttons)
        out << b->toolTip();
    return out;
}

void DBNavigator::setVisibleButtons(const QList<Button>& buttons)
{
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[size_t(i)]->setVisible(buttons.contains(Button(i)));
}

void DBNavigator::updateButtons()
{
    const data::DataSet* ds = dataSource();
    const bool active = ds && ds->active();
    const bool editing = active && ds->inEditState();
    const bool canModify = active && ds->canModify();
    const bool up = active && !ds->bof();
    const bool down = active && !ds->eof();
    button(nbFirst)->setEnabled(up);
    button(nbPrior)->setEnabled(up);
    button(nbNext)->setEnabled(down);
    button(nbLast)->setEnabled(down);
    button(nbInsert)->setEnabled(canModify);
    button(nbDelete)->setEnabled(canModify && !(ds->isEmpty() && !editing));
    button(nbEdit)->setEnabled(canModify && !editing);
    button(nbPost)->setEnabled(canModify && editing);
    button(nbCancel)->setEnabled(canModify && editing);
    button(nbRefresh)->setEnabled(active);
}

void DBNavigator::BtnClick(Button b)
{
    data::DataSet* ds = dataSource();
    if (!ds || !ds->active())
        return;
    guarded(
        [&] {
            switch (b) {
            case nbFirst:
                ds->first();
                break;
            case nbPrior:
                ds->prior();
                break;
            case nbNext:
                ds->next();
                break;
            case nbLast:
                ds->last();
                break;
            case nbInsert:
                ds->append();
                break;
            case nbDelete:
                if (!m_confirmDelete ||
                    Prompter::instance().ask(this, m_deleteQuestion, QMessageBox::Yes | QMessageBox::No) ==
                        QMessageBox::Yes)
                    ds->deleteRecord();
                break;
            case nbEdit:
                ds->edit();
                break;
            case nbPost:
                ds->post();
                break;
            case nbCancel:
                ds->cancel();
                break;
            case nbRefresh:
                ds->refresh();
                break;
            }
        },
        this);
    updateButtons();
    emit clicked(b);
}

} // namespace kestrel
