#pragma once
// The bank window's command that loads the Bank of Russia's BIC directory (ED807, or its zip) chosen
// by the user into BANK, in one transaction, with a progress bar and a report of added, changed and
// closed banks.

class QWidget;

namespace kestrel {

// False when the user chose no file; a failure (a broken file, a stop asked for in the progress
// window) throws and changes nothing.
bool importBankDirectory(QWidget* parent);

} // namespace kestrel
