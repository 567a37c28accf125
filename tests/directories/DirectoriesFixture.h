#pragma once
// A fresh database connected as "aKestrel", a settings folder of its own, the settings window
// (for the default payer) and a scripted prompter whose modal windows are handled in order by the
// test's handlers.

#include "DatabaseFixture.h"
#include "GuiSupport.h"
#include "QtPrint.h"
#include "ScriptedPrompter.h"
#include "data/Engine.h"
#include "data/IniFile.h"
#include "settings/Settings.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace kestrel::test {

using namespace Qt::StringLiterals;

class DirectoriesFixture : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", tempPath(u"config"_s).toUtf8());
        setSettings(nullptr); // no settings window: the stored settings of the test's own folder
        prompter.onExec = [this](QDialog& d) { return nextDialog(d); };
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_dialogs.empty()) << m_dialogs.size() << " expected window(s) never opened";
        DatabaseFixture::TearDown();
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    // The next modal window must be a T; `handler` acts in it and returns its result code.
    template <typename T> void expectDialog(std::function<int(T&)> handler)
    {
        m_dialogs.push_back([handler](QDialog& d) {
            auto* w = dynamic_cast<T*>(&d);
            if (!w) {
                ADD_FAILURE() << "unexpected window: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            return handler(*w);
        });
    }
    // A modal window's result after a click on one of its buttons.
    static int clickAndResult(QDialog& d, QAbstractButton* button);

    int addRow(const QString& table, const QVariantMap& values) { return test::addRow(table, values); }
    int addBank(const QString& name, const QString& bik = {}, const QString& korAcc = {})
    {
        return addRow(u"BANK.DB"_s, {{u"Name"_s, name}, {u"BIK"_s, bik}, {u"KorAcc"_s, korAcc}});
    }
    int addEnterprise(const QString& shortName, const QString& name = {}, int bank = 0)
    {
        QVariantMap v{{u"ShortName"_s, shortName}, {u"Name"_s, name.isEmpty() ? shortName : name}};
        if (bank)
            v.insert(u"Bank"_s, bank);
        return addRow(u"Enterprise.DB"_s, v);
    }
    // One line per row, the fields joined by "|", in the order of the SQL.
    QStringList rows(const QString& sql)
    {
        data::Query q;
        q.setSql(sql);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (const auto& f : q.fields())
                cells << f->asString();
            out << cells.join(u'|');
        }
        return out;
    }
    QString iniPath() const { return settingsFile(u"Kestrel2.ini"_s); }

    ScriptedPrompter prompter;

private:
    int nextDialog(QDialog& d)
    {
        if (m_dialogs.empty()) {
            ADD_FAILURE() << "unexpected modal window: " << d.windowTitle().toStdString();
            return QDialog::Rejected;
        }
        auto handler = std::move(m_dialogs.front());
        m_dialogs.pop_front();
        return handler(d);
    }

    QByteArray m_savedConfig;
    std::deque<std::function<int(QDialog&)>> m_dialogs;
};

inline int DirectoriesFixture::clickAndResult(QDialog& d, QAbstractButton* button)
{
    d.setResult(QDialog::Rejected);
    button->click();
    return d.result();
}

} // namespace kestrel::test
