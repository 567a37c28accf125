#pragma once
// A check box of one boolean field: a click puts the record into edit state and writes the mark.

#include "controls/DBFieldLink.h"

#include <QCheckBox>

namespace kestrel {

class DBCheckBox : public DataAware<QCheckBox>
{
    Q_OBJECT
public:
    explicit DBCheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void nextCheckState() override;

private:
    void showValue();
};

} // namespace kestrel
