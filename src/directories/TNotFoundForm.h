#pragma once
// The question asked when a typed payer, recipient or bank is not in its directory: add it, look
// through the list, or do nothing. The dialog itself changes nothing; its caller reads rdChoose()
// however the dialog was closed and acts.

#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrel {

class RadioGroup;

class TNotFoundForm : public QDialog
{
    Q_OBJECT
public:
    enum Choice { NoChoice = -1, DoNothing = 0, AddToBase = 1, ViewList = 2 };

    explicit TNotFoundForm(QWidget* parent = nullptr);

    void wrEntyName(const QString& name);
    void wrSampleName(const QString& text);
    // The item chosen in " Ваш выбор ", -1 when none is.
    int rdChoose() const;

    // Creates the dialog with these texts, shows it modally and returns the choice.
    static int Ask(QWidget* parent, const QString& caption, const QString& entity, const QString& sample);

    QLabel* EntyNameLab;
    QLabel* SampleNameLab;
    QLabel* Label1;
    RadioGroup* RadioGroup1;
    QPushButton* NextBtn;
};

} // namespace kestrel
