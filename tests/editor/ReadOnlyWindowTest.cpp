// The main window over a database that can only be read.

#include "EditorFixture.h"

#include <QAction>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Orders are stored while the database is still writable, then it is reopened read-only before the
// window is created.
class ReadOnlyWindowTest : public EditorFixture
{
};

TEST_F(ReadOnlyWindowTest, SaysSoShowsTheLastOrderAndRefusesANewOne)
{
    storeOrder(6);
    storeOrder(7);
    db->close();
    // Set between close() and open(), so the reopened database is the one the window sees as
    // read-only.
    db->setReadOnlyRequested(true);
    db->open();
    TMainForm& f = openForm();
    EXPECT_EQ(f.windowTitle(), u"Kestrel (только чтение)"_s);
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Browse);
    EXPECT_EQ(f.Plat.fieldByName(u"No"_s).asInteger(), 7);
    // Opening shows no message; the title alone tells, and the refusal comes only once a new order
    // is requested.
    EXPECT_TRUE(prompter.informed.isEmpty()) << prompter.informed.join(u"\n"_s).toStdString();
    action(f, u"NewPlat"_s)->trigger();
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_EQ(prompter.informed.first(),
              u"База данных %1 открыта только для чтения: изменения сохранить нельзя"_s.arg(db->file()));
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Browse);
    EXPECT_TRUE(closeForm());
}

TEST_F(ReadOnlyWindowTest, AWritableDatabaseKeepsThePlainTitle)
{
    EXPECT_EQ(openForm().windowTitle(), u"Kestrel"_s);
}

} // namespace
