#pragma once
// The shipped classifiers: payer statuses (101), payment bases (106), payment types (110), payment
// kinds (5) and income-type codes (20), compiled in from classifiers-seed.csv. Only codes in force on
// the seeding day go in; withdrawn codes (an end date in the past or marked withdrawn) stay out. The
// schema has no table for priorities (21) or operation types (18): those lists are not stored.

#include "data/Statement.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kestrel::exchange {

struct ClassifierValue
{
    QString list; // "field101_status"
    QString code;
    QString name;
    QDate validFrom, validTo;
    QString note;
    bool inForceOn(const QDate& day) const;
};

// The rows of the shipped list, in its order.
QList<ClassifierValue> shippedClassifiers();
// Rows of a seed text (the CSV of the shipped list: "#" comments, a header line, quoted fields).
QList<ClassifierValue> parseClassifierSeed(const QString& csv);

struct SeedReport
{
    int added = 0;
    int present = 0; // already there, left as they are
};

// Adds to the classifier tables every shipped value in force on `day` that a table does not hold
// yet (by code; payment kinds by name). Rows already there, the user's among them, are not touched.
// The caller holds the transaction.
SeedReport seedClassifiers(data::DbHandle db, const QDate& day);

} // namespace kestrel::exchange
