#pragma once
// The four panels of the main window, top to bottom as on the paper form. Each builds and owns its
// controls over the orders cursor and the lists of its boxes; outside it only the controls the
// window's handlers work with are named. The rest keep their object names ("OpKindEd", "Panel2",
// ...), which is how anything else finds them.

#include <QFrame>

namespace kestrel {

class DBMemo;
class DBNumberEdit;
class TZfDBLookupComboBox;
namespace data {
class DataSet;
}

namespace mainform {

// Number, date, payment kind, amount and payer status ("HeaderPanel").
class Header : public QFrame
{
public:
    Header(data::DataSet& orders, data::DataSet& kinds, data::DataSet& statuses);

    // The amount; its status hint says the amount in words.
    DBNumberEdit& TotalEd() const { return *m_total; }

private:
    DBNumberEdit* m_total;
};

// The payer's and the recipient's panels have one layout; their fields differ only in the prefix.
class SidePanel : public QFrame
{
    Q_OBJECT
public:
    // The width the label column needs, and the least width it is given: both sides' fields start
    // at one line.
    int labelColumnWidth() const;
    void setLabelColumnWidth(int width);

signals:
    // The side's button: choose the enterprise in the enterprises window.
    void chooseClicked();

protected:
    struct Texts
    {
        QString prefix; // "Src" or "Dst", the fields' prefix
        QString panelName;
        QString buttonName;
        QString buttonText;
        QString lookupHint;
        QString whose; // "плательщика" or "получателя"
        QString bankLabel;
        bool bankHint;
    };
    SidePanel(const Texts& texts, data::DataSet& orders, data::DataSet& enterprises, data::DataSet& accounts);

    TZfDBLookupComboBox* m_enterprise;
    TZfDBLookupComboBox* m_account;
};

// The payer ("Panel2").
class Payer : public SidePanel
{
public:
    Payer(data::DataSet& orders, data::DataSet& payers, data::DataSet& accounts);

    TZfDBLookupComboBox& SrcLkp() const { return *m_enterprise; }
    TZfDBLookupComboBox& SrcAccLkp() const { return *m_account; }
};

// The recipient ("DstPanel").
class Recipient : public SidePanel
{
public:
    Recipient(data::DataSet& orders, data::DataSet& recipients, data::DataSet& accounts);

    TZfDBLookupComboBox& DstLkp() const { return *m_enterprise; }
    TZfDBLookupComboBox& DstAccLkp() const { return *m_account; }
};

class RowWrap;

// Purpose code, operation, VAT, the budget fields and the purpose text ("LowerPanel").
class Lower : public QFrame
{
    Q_OBJECT
public:
    Lower(data::DataSet& orders, data::DataSet& purposeCodes, data::DataSet& payBases,
          data::DataSet& payTypes);

    TZfDBLookupComboBox& NazPlatEd() const { return *m_purposeCode; }
    DBNumberEdit& NDSEd() const { return *m_vat; }
    DBMemo& RemarksMemo() const { return *m_purpose; }

    // Wide enough for the budget row whole, so that a window of its preferred size looks as on a
    // large screen.
    QSize sizeHint() const override;

signals:
    // The small button before the purpose text: choose a ready-made text.
    void selectPurposeClicked();

private:
    TZfDBLookupComboBox* m_purposeCode;
    DBNumberEdit* m_vat;
    DBMemo* m_purpose;
    RowWrap* m_wrap = nullptr;
};

} // namespace mainform
} // namespace kestrel
