#include "controls/DBNavigator.h"

#include "controls/GlyphIcon.h"
#include "controls/Prompter.h"
#include "controls/QuietCursor.h"
#include "data/DataSet.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace kestrel {

namespace {

QIcon glyph(DBNavigator::Button b)
{
    switch (b) {
    case DBNavigator::nbFirst:
        return glyphIcon(QStringLiteral("nav-first"));
    case DBNavigator::nbPrior:
        return glyphIcon(QStringLiteral("nav-prior"));
    case DBNavigator::nbNext:
        return glyphIcon(QStringLiteral("nav-next"));
    case DBNavigator::nbLast:
        return glyphIcon(QStringLiteral("nav-last"));
    case DBNavigator::nbInsert:
        return glyphIcon(QStringLiteral("nav-insert"));
    case DBNavigator::nbDelete:
        return glyphIcon(QStringLiteral("nav-delete"));
    case DBNavigator::nbEdit:
        return glyphIcon(QStringLiteral("nav-edit"));
    case DBNavigator::nbPost:
        return glyphIcon(QStringLiteral("nav-post"));
    case DBNavigator::nbCancel:
        return glyphIcon(QStringLiteral("nav-cancel"));
    case DBNavigator::nbRefresh:
        return glyphIcon(QStringLiteral("nav-refresh"));
    }
    return {};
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

DBNavigator::~DBNavigator() = default;

void DBNavigator::setDataSource(data::DataSet* dataSet)
{
    m_link->follow(dataSet);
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
