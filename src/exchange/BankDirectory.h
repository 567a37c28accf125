#pragma once
// The Bank of Russia's BIC directory (ED807 XML, as published or inside its zip) loaded into "BANK":
// rows are matched by BIK, changed rows keep their ID, new BIKs are added, and banks that left the
// directory are reported, never deleted.

#include "data/Error.h"
#include "data/Statement.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrel::exchange {

struct DirectoryBank
{
    QString bik;
    QString name;          // NameP
    QString town;          // "г. Москва" from Tnp and Nnp
    QString corrAccount;   // the active CRSA account, or UTRA of a Treasury unit; empty when none
    QString closedBecause; // empty for a bank in operation
    QString successor;     // SuccessorBIC of a closed account
};

struct BankDirectory
{
    bool changesOnly = false; // InfoTypeCode SIRR: entries not listed are not closed
    QList<DirectoryBank> banks;
};

// The largest directory read, as a file or inside its zip: many times the real one (about 15 MB of
// XML), so that only a wrong or hostile file is refused.
inline constexpr qint64 MaxDirectoryBytes = 256 * 1024 * 1024;

// ED807 from its XML, or from a zip holding it. Error names what is wrong (not a zip, no XML inside,
// XML broken at line N).
BankDirectory parseBankDirectory(const QByteArray& bytes, const QDate& today);

// "г. Тверь" from the locality's type (Tnp, with or without its dot) and name (Nnp).
QString townOf(const QString& type, const QString& name);
// The bank row's name: the participant's name followed by its town, cut to `width` so that the town
// stays whole and the name is cut between words.
QString bankRowName(const DirectoryBank& bank, int width);

struct BankLoadReport
{
    int added = 0, changed = 0, unchanged = 0;
    QStringList closed; // "БИК 044525225 «…»: …" for every bank of the table out of operation
};

// Applies the directory to "BANK" (the caller holds the transaction). `progress(done, total)` is
// called every few hundred entries.
BankLoadReport loadBankDirectory(data::DbHandle db, const BankDirectory& directory,
                                 const std::function<void(int, int)>& progress = {});

} // namespace kestrel::exchange
