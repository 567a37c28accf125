#pragma once
// The program's date entry field: a line edit with a calendar button. The field may be empty (a
// null date). Years are shown with the width that all date fields share (two or four digits, set
// from the settings); on start that width follows the system's short date format. Text the user
// types is read as d.m.yy or d.m.yyyy (separators ".", "/", "-" or ","), or as ddmmyy / ddmmyyyy.

#include <QDate>
#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;
class QCalendarWidget;
class QFrame;

namespace kestrel {

class DateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);
    ~DateEdit() override;

    // The date shown; null when the field is empty.
    QDate date() const { return m_date; }
    // Shows `date`; a null date empties the field. Emits dateChanged when the value changes.
    void setDate(const QDate& date);
    bool isEmpty() const { return m_date.isNull(); }
    void clear() { setDate(QDate()); }

    QString text() const;
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* calendarButton() const { return m_button; }

    // Opens the calendar under the field; choosing a day sets the date as if typed.
    void showCalendar();

    // The shared year width, 2 or 4.
    static int yearDigits();
    static void setYearDigits(int digits);
    // 4 when the system's short date format holds "yyyy" (any letter case), else 2.
    static int systemYearDigits();

    // `text` read as a date: a null date for blank text, nullopt when it is no date.
    static std::optional<QDate> parseDate(const QString& text);
    // `date` as the fields show it with the current year width.
    static QString formatDate(const QDate& date);

signals:
    // The value changed, by the user or by the program.
    void dateChanged(const QDate& date);
    // The user changed the value (typing a whole date, clearing the field, or the calendar).
    void userChanged(const QDate& date);
    void editingFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited(const QString& text);
    void finishEditing();
    void calendarChosen(const QDate& date);
    void showValue();
    bool assign(const QDate& date);

    QLineEdit* m_edit = nullptr;
    QToolButton* m_button = nullptr;
    QFrame* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QDate m_date;
};

} // namespace kestrel
