#pragma once
// The bank button and the bank box's not-found handling of the enterprise windows: both set the
// enterprise row's Bank, putting the row into editing first.

#include <QString>

class QWidget;

namespace kestrel::data {
class DataSet;
}

namespace kestrel {

// `banks` is the bank box's list; it is refreshed so that a bank just stored shows in the box.
class BankChoice
{
public:
    BankChoice(QWidget* owner, data::DataSet& enterprise, data::DataSet& banks)
        : m_owner(owner), m_enterprise(enterprise), m_banks(banks)
    {
    }

    // The bank window as a picker, opened on the enterprise's bank; on OK the enterprise's Bank
    // becomes its current bank.
    void BankBtnClick();
    // The not-found dialog for a typed bank name; add the bank or pick it from the list.
    void BankLkpNotFound(const QString& text);

private:
    void setBank(int id);

    QWidget* m_owner;
    data::DataSet& m_enterprise;
    data::DataSet& m_banks;
};

} // namespace kestrel
