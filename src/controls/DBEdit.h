#pragma once
// A one-line edit of one field. Text fields are written as the user types; other fields as soon as
// the text is a value of the field's type, and at the latest when the control is left or the record
// is posted (a text that is no value then fails with the engine's conversion error).

#include "controls/DBFieldLink.h"

#include <QLineEdit>

namespace kestrel {

class DBEdit : public DataAware<QLineEdit>
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();
    void userEdited();
    // Writes the typed text; with `strict` a text that is no value of the field is an error,
    // otherwise it stays pending.
    void commit(bool strict);

    bool m_pending = false;
};

} // namespace kestrel
