// Printing and the invoice reader run in modules loaded on first use. They bind to the program's own
// code and state: the question seam, the settings, and the spelling rules, which a second copy of
// the words library would reset to the built-in ones while loading.
#include "EditorFixture.h"
#include "exchange/scan/entry/InvoiceScanner.h"
#include "words/NumbSpell.h"

#include <QAction>
#include <QPrintDialog>

using namespace Qt::StringLiterals;

namespace kestrel::test {
namespace {

class ModulesTest : public EditorFixture
{
protected:
    void TearDown() override
    {
        restoreBuiltInWords();
        EditorFixture::TearDown();
    }
};

TEST_F(ModulesTest, TheModulesRunOnTheProgramsStateAndLeaveItAsItWas)
{
    TMainForm& f = openForm();
    First20M[1] = u"единичка"_s; // as a rules file of the user's may say
    int printerDialogs = 0;
    prompter.onExec = [&](QDialog& d) {
        printerDialogs += dynamic_cast<QPrintDialog*>(&d) != nullptr;
        return int(QDialog::Rejected);
    };
    action(f, u"PrintSetBut"_s)->trigger();
    EXPECT_EQ(printerDialogs, 1) << "the module's dialog goes through the program's seam";
    QImage blank(64, 64, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(exchange::invoiceScanner().readCodes(blank, 1).isEmpty());
    EXPECT_EQ(First20M[1], u"единичка"_s);
    EXPECT_EQ(NumberToWords(Gender::Male, {u"рубль"_s, u"рубля"_s, u"рублей"_s}, 1), u"единичка рубль"_s);
}

} // namespace
} // namespace kestrel::test
