#pragma once
// The payment order editor without its window: the one order it edits (the current row of the
// orders cursor Plat), how that order is born with its defaults, stored, dropped, deleted and left,
// its numbers, the hint of its amount, its VAT line, and filling its payer and recipient from the
// directory. It asks through Questions and reads the settings it is given at the moment of use;
// the main window builds the controls over its cursors and delegates its handlers here.
//
// Failures are exceptions carrying a message; the caller shows them at the event-loop boundary.

#include "data/Query.h"
#include "data/Table.h"

#include <QString>
#include <functional>

namespace kestrel {

namespace exchange {
struct CodeOrder;
}
class Currency;
class Questions;
class Settings;

class OrderEditor
{
public:
    // The cursors are opened by open().
    OrderEditor(Settings& settings, Questions& questions);
    ~OrderEditor();
    OrderEditor(const OrderEditor&) = delete;
    OrderEditor& operator=(const OrderEditor&) = delete;

    // --- cursors
    data::Table Plat;        // the orders; its current row is the order edited
    data::Table Plat2;       // the same table, read only for the last stored number
    data::Table PlatKindTab; // the payment kinds; a new order takes the first
    data::Table SrcAccTab;   // accounts of the order's own payer
    data::Table DstAccTab;   // accounts of the order's own recipient
    data::Query NewNoQ;      // the payer's orders, for the payer's next number
    data::Query ClientsQry;  // one enterprise joined with its bank

    // Opens the cursors, the orders last; an engine error (missing table) propagates.
    void open();
    // Whether the database can only be read.
    bool readOnly() const;

    // --- the order's lifecycle
    // The window is shown: a new order (on a database that can only be read, the last stored one),
    // and the database folder for the settings' "Путь к базе".
    void show();
    // Step 4 of a new order's defaults: check this short name of the default payer as if it were
    // typed into the payer box. Unset, the default payer is not checked.
    std::function<void(const QString& shortName)> checkDefaultPayer;
    // The cursor's hooks, connected by the constructor.
    void PlatAfterInsert();
    void PlatAfterPost();
    void PlatAfterCancel();
    bool lastEditCancelled() const { return m_lastEditCancelled; }
    // Appends a new order; the engine settles the shown one first (stored when modified).
    void newOrder();
    // Stores the order when it is in edit state; asks nothing.
    void post();
    // Asks and deletes the order (a new one is dropped).
    void deleteOrder();
    // The question when another user changed the order after it was read here.
    static QString conflictQuestion();
    // Asks about unsaved changes; true when the caller may go on.
    bool PromptedPost();
    // Navigation over the stored orders, each after PromptedPost.
    void first();
    void prior();
    void next();
    void last();
    // Whether the window may close; asks when the order is in edit state.
    bool closeQuery();
    // Stores the order when it is in edit state; its ID in decimal.
    QString IDList();

    // --- numbering
    // The default number of a new order: the last stored order's number plus one (empty stays empty).
    QVariant defaultNo();
    // The next number of the order's payer. Error "Плательщик не задан" without a payer;
    // IntegerOverflowError after 2147483647.
    int calcNewNo();
    // "Новый номер": the payer's next number, in edit state only.
    void newNo();

    // --- amount and VAT line
    // The amount box's hint: the amount in words, or that there is none.
    static QString amountHint(const Currency& amount);
    // The VAT box changed to `nds` while the amount box holds `total`: in edit state the VAT line is
    // rebuilt, by the zero text, the user's script expression or the format of the settings.
    void vatChanged(double total, double nds);

    // --- payer and recipient
    // Copies one side's details from the directory, with the first account of the order's own
    // enterprise; `changed`: the side has just been set to another enterprise, whose lack of accounts
    // empties the account. False, and nothing done, when the order has no enterprise on that side.
    bool fillSide(bool payer, bool changed);
    // A typed account number that the order's enterprise of that side lacks: asks, adds it to the
    // enterprise and puts it into the order. An empty number is no account.
    void addAccount(bool payer, const QString& number);

    // --- an invoice's payment code
    // The recipient a code names, in the directory: the enterprise with the code's INN that has the
    // code's account, else the first with that INN (`hasAccount` false), or without an INN in the
    // code the owner of the account; id 0 when there is none.
    struct CodeRecipient
    {
        int id = 0;
        bool hasAccount = false;
    };
    CodeRecipient findCodeRecipient(const exchange::CodeOrder& code) const;
    // A new order paying the code to the enterprise `recipient`: the defaults of any new order (the
    // default payer among them), the recipient's details from the directory, then the account,
    // amount, purpose and budget fields of the code. A bank other than the enterprise's is taken
    // from the bank directory by the code's BIK, or from the code. Not stored.
    void newOrderFromCode(const exchange::CodeOrder& code, int recipient);
    // The bank of the directory with this BIK (the first stored); id 0 when there is none.
    struct CodeBank
    {
        int id = 0;
        QString name, korAcc;
    };
    CodeBank bankOfBik(const QString& bik) const;

    data::Field& field(const char* name) const;

private:
    // Stores the order. Another user's change in between is not overwritten: the user is asked
    // whether to load their version (the changes here are dropped) or keep these on screen; false
    // then, and the command that stored stops.
    bool store();
    // Inside the post's write transaction: a number the editor proposed, not one the user typed,
    // follows the orders stored meanwhile by other users.
    void renumberWhileStoring(data::Row& row);
    // The payer's last number plus one (0 plus one without orders).
    int nextPayerNo(int payer);
    void setDefaultNumber();
    void setDefaultDate();
    void setDefaultPayer();
    void setDefaultPlatKind();
    void setDefaultOpKind();
    void setDefaultPlatDate();
    void setDefaultPlatOrder();
    void ensureEditing();

    Settings& m_settings;
    Questions& m_questions;
    bool m_lastEditCancelled = false;
    // The rule by which the editor proposed the order's number, and the number it proposed.
    enum class NumberRule { None, Last, Payer };
    NumberRule m_numberRule = NumberRule::None;
    QVariant m_proposedNo;
    QString m_renumbered; // told after the post that changed the proposed number
};

} // namespace kestrel
