#pragma once
// The bank-exchange commands of the order windows: the selected orders written to the bank client's
// exchange file (after the requisite checks, which warn and never stop the export), and a file of
// the bank client read into new orders with a report. Everything is asked through the prompter.

#include <QString>

class QWidget;

namespace kestrel {

// `idList`: "12,7,30" as the print commands take it. Returns whether a file was written.
bool exportOrdersToBank(QWidget* parent, const QString& idList);
// Returns the number of orders stored.
int importOrdersFromBank(QWidget* parent);

} // namespace kestrel
