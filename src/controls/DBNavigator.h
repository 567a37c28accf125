#pragma once
// The navigator bar of a data set: first, prior, next, last, insert, delete, edit, post, cancel and
// refresh, enabled by the data set's state. The hints come from the window that uses it; delete asks
// first ("Удалить запись?").

#include <QList>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class QToolButton;

namespace kestrel::data {
class DataSet;
}

namespace kestrel {

class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    static constexpr int ButtonCount = 10;

    explicit DBNavigator(QWidget* parent = nullptr);
    ~DBNavigator() override;

    void setDataSource(data::DataSet* dataSet);
    data::DataSet* dataSource() const;
    // One hint per button, in button order.
    void setHints(const QStringList& hints);
    QStringList hints() const;
    QToolButton* button(Button b) const { return m_buttons[size_t(b)]; }

    // What pressing the button does.
    void BtnClick(Button b);

signals:
    void clicked(Button b);

private:
    class Link;
    void updateButtons();

    std::unique_ptr<Link> m_link;
    std::array<QToolButton*, ButtonCount> m_buttons{};
};

} // namespace kestrel
