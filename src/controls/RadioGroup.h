#pragma once
// A framed group of radio buttons with one chosen item by index (-1 when none is chosen). Setting
// the index, like a click, emits itemClicked when the choice changes.

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;

namespace kestrel {

class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const { return m_index; }
    // Clamped to -1 .. count() - 1.
    void setItemIndex(int index);
    int count() const;
    QAbstractButton* button(int index) const;

signals:
    void itemClicked(int index);

private:
    void buttonToggled(int id, bool checked);

    QButtonGroup* m_buttons = nullptr;
    int m_index = -1;
};

} // namespace kestrel
