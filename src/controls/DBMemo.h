#pragma once
// A memo of one text field, written as the user types. As a one-line memo it is one text line high,
// without scroll bars, for long names that rarely hold a line break.

#include "controls/DBFieldLink.h"

#include <QPlainTextEdit>

namespace kestrel {

class DBMemo : public DataAware<QPlainTextEdit>
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    void setOneLine(bool oneLine);
    bool oneLine() const { return m_oneLine; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void showValue();
    void userChanged();
    int oneLineHeight() const;

    bool m_loading = false;
    bool m_oneLine = false;
};

} // namespace kestrel
