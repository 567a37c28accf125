/*
 * Shows a row of buttons that run the record commands of a data set and enables each by the state
 * that set is in. Presses arrive in BtnClick(), which code may call as well; it runs the command
 * and then refreshes the buttons, and notices from the data set refresh them in between. The
 * Button values double as positions in the layout, in m_buttons and in the list of hints, so their
 * order has to stay the same in all of them.
 */
#include "controls/DBNavigator.h"

#include "controls/GlyphIcon.h"
#include "controls/Prompter.h"
#include "controls/QuietCursor.h"
#include "data/DataSet.h"

#include <QHBoxLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

QIcon glyph(DBNavigator::Button b)
{
    switch (b) {
    case DBNavigator::nbFirst:
        return glyphIcon(u"nav-first"_s);
    case DBNavigator::nbPrior:
        return glyphIcon(u"nav-prior"_s);
    case DBNavigator::nbNext:
        return glyphIcon(u"nav-next"_s);
    case DBNavigator::nbLast:
        return glyphIcon(u"nav-last"_s);
    case DBNavigator::nbInsert:
        return glyphIcon(u"nav-insert"_s);
    case DBNavigator::nbDelete:
        return glyphIcon(u"nav-delete"_s);
    case DBNavigator::nbEdit:
        return glyphIcon(u"nav-edit"_s);
    case DBNavigator::nbPost:
        return glyphIcon(u"nav-post"_s);
    case DBNavigator::nbCancel:
        return glyphIcon(u"nav-cancel"_s);
    case DBNavigator::nbRefresh:
        return glyphIcon(u"nav-refresh"_s);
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
        // While QuietCursor is moving the data set the buttons stay as they are, instead of
        // following each step of the move. Opening and closing are not filtered: activeChanged()
        // updates at once.
        if (!QuietCursor::moving(dataSet()))
            m_nav.updateButtons();
    }
    DBNavigator& m_nav;
};

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent), m_link(std::make_unique<Link>(*this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        // The loop runs over the enum by number, so the Button values must run from 0 to
        // ButtonCount - 1 without a gap.
        const auto b = Button(i);
        auto* button = new QToolButton(this);
        button->setIcon(glyph(b));
        // A click leaves the keyboard focus where it was, for example in the edit box being filled
        // in.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        connect(button, &QToolButton::clicked, this, [this, b] { BtnClick(b); });
        layout->addWidget(button);
        m_buttons[size_t(i)] = button;
    }
    updateButtons();
}

// Defined here because Link is only complete in this file and the unique_ptr must delete it.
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
    // A list shorter than the bar clears the remaining tool tips, since value() gives an empty
    // string past the end; surplus hints are ignored.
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

void DBNavigator::updateButtons()
{
    const data::DataSet* ds = dataSource();
    // The flags below all start from active, so a null data set is never dereferenced; the tests
    // of ds further down are likewise reached only when canModify is true.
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
    // In an empty data set there is nothing to delete, unless a record is being entered: then
    // isEmpty() may be true, but editing keeps the button enabled.
    button(nbDelete)->setEnabled(canModify && !(ds->isEmpty() && !editing));
    button(nbEdit)->setEnabled(canModify && !editing);
    button(nbPost)->setEnabled(canModify && editing);
    button(nbCancel)->setEnabled(canModify && editing);
    button(nbRefresh)->setEnabled(active);
}

void DBNavigator::BtnClick(Button b)
{
    data::DataSet* ds = dataSource();
    // Without an open data set the press does nothing, and clicked is not emitted either.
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
                // Only an explicit Yes deletes; any other answer leaves the record alone. The
                // question is part of the guarded action, so the buttons are refreshed after a No
                // as well.
                if (Prompter::instance().ask(this, u"Удалить запись?"_s,
                                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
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
    // Reached also when the command failed, so clicked tells that a button was pressed, not that
    // its command succeeded.
    updateButtons();
    emit clicked(b);
}

} // namespace kestrel
