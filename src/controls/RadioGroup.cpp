/*
 * Keeps one index in step with a set of exclusive radio buttons. Clicks and setItemIndex both end
 * in a button toggle, which buttonToggled turns into the new m_index and one itemClicked; only
 * clearing the choice bypasses that path.
 */
#include "controls/RadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrel {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), m_buttons(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items.at(i), this);
        // The button's id is its item position, so idToggled delivers the index itself.
        m_buttons->addButton(radio, i);
        layout->addWidget(radio);
    }
    connect(m_buttons, &QButtonGroup::idToggled, this, &RadioGroup::buttonToggled);
}

int RadioGroup::count() const
{
    return int(m_buttons->buttons().size());
}

QAbstractButton* RadioGroup::button(int index) const
{
    return m_buttons->button(index);
}

void RadioGroup::setItemIndex(int index)
{
    // With three items, 7 becomes 2 and -5 becomes -1.
    index = std::clamp(index, -1, count() - 1);
    if (index == m_index)
        return;
    if (index < 0) {
        // An exclusive group cannot uncheck its last button directly.
        m_buttons->setExclusive(false);
        m_buttons->button(m_index)->setChecked(false);
        m_buttons->setExclusive(true);
        // buttonToggled ignores unchecking, so the index and signal are handled here.
        m_index = -1;
        emit itemClicked(m_index);
        return;
    }
    m_buttons->button(index)->setChecked(true);
}

void RadioGroup::buttonToggled(int id, bool checked)
{
    if (!checked || id == m_index)
        return;
    m_index = id;
    emit itemClicked(m_index);
}

} // namespace kestrel
