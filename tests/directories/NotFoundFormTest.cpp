/*
 * Checks the dialog that asks what to do about a name that was not found. One test builds the form
 * directly and reads its texts and its unset choice. The other goes through the static Ask, with a
 * handler queued by expectDialog that acts in the modal window while Ask waits. The choice is the
 * index of the radio item, or -1 when none was clicked.
 */
#include "DirectoriesFixture.h"
#include "controls/RadioGroup.h"
#include "directories/TNotFoundForm.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

using namespace kestrel;
using kestrel::test::DirectoriesFixture;
using namespace Qt::StringLiterals;

namespace {

class NotFoundFormTest : public DirectoriesFixture
{
};

TEST_F(NotFoundFormTest, ShowsTheCallersTextsAndOffersThreeActionsNoneChosen)
{
    TNotFoundForm form;
    form.setWindowTitle(u"Банк не найден"_s);
    form.wrEntyName(u"Банк"_s);
    form.wrSampleName(u"Восход"_s);
    EXPECT_EQ(form.windowTitle(), u"Банк не найден"_s);
    EXPECT_EQ(form.EntyNameLab->text(), u"Банк"_s);
    EXPECT_EQ(form.SampleNameLab->text(), u"Восход"_s);
    EXPECT_EQ(form.Label1->text(), u"Не найден. Выберите действие из  списка и нажмите кнопку \"Далее\"."_s);
    EXPECT_EQ(form.RadioGroup1->title(), u" Ваш выбор "_s);
    ASSERT_EQ(form.RadioGroup1->count(), 3);
    EXPECT_EQ(form.RadioGroup1->button(0)->text(), u"Не производить никаких действий"_s);
    EXPECT_EQ(form.RadioGroup1->button(1)->text(), u"Добавить в базу"_s);
    EXPECT_EQ(form.RadioGroup1->button(2)->text(), u"Просмотреть список"_s);
    EXPECT_EQ(form.NextBtn->text(), u"Далее"_s);
    EXPECT_EQ(form.rdChoose(), -1);
}

// The caller reads the choice however the dialog was closed.
TEST_F(NotFoundFormTest, AskReturnsTheChoiceWhicheverWayTheDialogClosed)
{
    const struct
    {
        int click; // -1: no item clicked
        bool closeBox;
        int expected;
    } cases[] = {{-1, false, -1}, {0, false, 0}, {1, false, 1}, {2, false, 2}, {1, true, 1}, {-1, true, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "click " << c.click << (c.closeBox ? " close box" : " Далее"));
        // Filled by the handler while Ask runs and compared after it returns; strings still empty
        // then would show that no window was handled.
        QString caption, entity, sample;
        expectDialog<TNotFoundForm>([&](TNotFoundForm& f) {
            caption = f.windowTitle();
            entity = f.EntyNameLab->text();
            sample = f.SampleNameLab->text();
            if (c.click >= 0)
                f.RadioGroup1->button(c.click)->click();
            // Closing by the box must not lose the choice: {1, true, 1} clicks item 1, closes the
            // window without "Далее", and Ask still has to return 1.
            if (c.closeBox) {
                f.close();
                return f.result();
            }
            return clickAndResult(f, f.NextBtn);
        });
        EXPECT_EQ(TNotFoundForm::Ask(nullptr, u"Получатель не найден"_s, u"Получатель"_s, u"Альфа"_s),
                  c.expected);
        EXPECT_EQ(caption, u"Получатель не найден"_s);
        EXPECT_EQ(entity, u"Получатель"_s);
        EXPECT_EQ(sample, u"Альфа"_s);
    }
}

} // namespace
