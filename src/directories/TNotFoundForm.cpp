/*
 * Asks one question and hands back the index of the chosen radio item. Ask builds the dialog on
 * the stack, fills in both texts, runs it through Prompter and reads the choice before the dialog
 * is destroyed.
 */
#include "directories/TNotFoundForm.h"

#include "controls/Prompter.h"
#include "controls/RadioGroup.h"
#include "controls/WindowCaption.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

using namespace Qt::StringLiterals;

TNotFoundForm::TNotFoundForm(QWidget* parent)
    : QDialog(parent), EntyNameLab(new QLabel(this)), SampleNameLab(new QLabel(this)),
      Label1(new QLabel(u"Не найден. Выберите действие из  списка и нажмите кнопку \"Далее\"."_s, this)),
      RadioGroup1(new RadioGroup(
          u" Ваш выбор "_s,
          {u"Не производить никаких действий"_s, u"Добавить в базу"_s, u"Просмотреть список"_s}, this)),
      NextBtn(new QPushButton(u"Далее"_s, this))
{
    EntyNameLab->setAlignment(Qt::AlignCenter);
    SampleNameLab->setAlignment(Qt::AlignCenter);
    // The sample is text the user typed; with QLabel's automatic format, anything in it resembling
    // markup would be rendered instead of shown.
    SampleNameLab->setTextFormat(Qt::PlainText);
    SampleNameLab->setStyleSheet(u"color: blue; font-weight: bold;"_s);
    SampleNameLab->setWordWrap(true);
    Label1->setWordWrap(true);
    NextBtn->setDefault(true);
    connect(NextBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(NextBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EntyNameLab);
    layout->addWidget(SampleNameLab);
    layout->addWidget(Label1);
    layout->addWidget(RadioGroup1);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

void TNotFoundForm::wrEntyName(const QString& name)
{
    EntyNameLab->setText(name);
}

void TNotFoundForm::wrSampleName(const QString& text)
{
    SampleNameLab->setText(text);
}

int TNotFoundForm::rdChoose() const
{
    // The index follows the order of the captions in the constructor, which must match Choice: the
    // second caption gives 1, AddToBase.
    return RadioGroup1->itemIndex();
}

int TNotFoundForm::Ask(QWidget* parent, const QString& caption, const QString& entity, const QString& sample)
{
    TNotFoundForm form(parent);
    setCaption(form, caption);
    form.wrEntyName(entity);
    form.wrSampleName(sample);
    // The dialog result is dropped on purpose: closing without the button still returns whichever
    // item is selected.
    Prompter::instance().exec(form);
    return form.rdChoose();
}

} // namespace kestrel
