#pragma once
// A fresh database in a temporary folder, connected as "aKestrel", for the storage tests.

#include "DatabaseFixture.h"
#include "data/Engine.h"

namespace kestrel::test {

class StorageFixture : public DatabaseFixture
{
protected:
    // Adds an enterprise and returns its ID.
    int addEnterprise(const QString& shortName, bool isSrc = true, bool isDst = true, int bank = 0)
    {
        data::Table t(QStringLiteral("Enterprise.DB"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("ShortName")).setValue(shortName);
        t.fieldByName(QStringLiteral("IsSrc")).setValue(isSrc);
        t.fieldByName(QStringLiteral("IsDst")).setValue(isDst);
        if (bank)
            t.fieldByName(QStringLiteral("Bank")).setValue(bank);
        t.post();
        return t.fieldByName(QStringLiteral("ID")).asInteger();
    }
};

} // namespace kestrel::test
