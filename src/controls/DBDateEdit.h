#pragma once
// A date entry field of one date field. A whole date typed (or chosen in the calendar) is written
// at once; a partial text waits, and is an error when the record is posted.

#include "controls/DBFieldLink.h"
#include "controls/DateEdit.h"

namespace kestrel {

class DBDateEdit : public DataAware<DateEdit>
{
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValue();
    void userChose(const QDate& date);
    void commit();
};

} // namespace kestrel
