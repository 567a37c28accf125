/*
 * Isolates tests that change process-wide state: the word tables, the money settings and the
 * XDG_CONFIG_HOME variable. The variable points to a temporary folder during a test, so the user's
 * own settings stay out of it. State is reset on both sides of a test, and a derived class that
 * overrides SetUp or TearDown must call the versions here.
 */
#pragma once
// Shared by the words tests: every test starts from the built-in words and money settings, with a
// settings folder of its own.

#include "QtPrint.h"
#include "data/IniFile.h"
#include "words/Dig2Str.h"
#include "words/NumbSpell.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace kestrel::test {

class WordsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        restoreBuiltInWords();
        restoreDig2StrDefaults();
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
        restoreBuiltInWords();
        restoreDig2StrDefaults();
    }

    QString configPath(const QString& name) const
    {
        return m_config.path() + QStringLiteral("/Kestrel/") + name;
    }
    QString tempPath(const QString& name) const { return m_config.path() + u'/' + name; }

    static Currency money(double amount) { return Currency::fromDouble(amount); }
    static NounForms roubles()
    {
        return {QStringLiteral("рубль"), QStringLiteral("рубля"), QStringLiteral("рублей")};
    }

private:
    // Removed with its contents when the fixture object of the test is destroyed.
    QTemporaryDir m_config;
    QByteArray m_savedConfig;
};

} // namespace kestrel::test
