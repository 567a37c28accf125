#pragma once
// The settings window "Параметры". Its controls are the program's settings: once put in force
// (setSettings) the rest of the program reads a control's current value through settings() when it
// needs it, and the money words that Dig2Str keeps are pushed there by the change handlers the
// moment a control changes. The values are kept in "Kestrel21.INI", section "Properties", as
// PropsStorage says (which also gives each control its default): restored on creation and on every
// showing, written on every close, at destruction and by storeSettings().

#include "settings/PropsStorage.h"
#include "settings/Settings.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kestrel {

class DateEdit;
class RadioGroup;

class TPropsForm : public QDialog, public Settings
{
    Q_OBJECT
public:
    explicit TPropsForm(QWidget* parent = nullptr);
    ~TPropsForm() override;

    // Reads the placement and every stored item in turn, then FormStorage1RestorePlacement. An unreadable
    // value (ConvertError) stops the restore there; the items read before it keep their new values.
    void restoreSettings();
    // Writes every stored item. FileError when the file cannot be written.
    void storeSettings();

    // "Макет"
    QLineEdit* PrnDateFmt = nullptr;
    QLineEdit* SPDateFormat = nullptr;
    QPlainTextEdit* Monthes = nullptr;
    DateEdit* TestDate = nullptr;
    QLabel* TestPanel = nullptr;
    // "Вид"
    RadioGroup* YearDigits = nullptr;
    // "Новая платежка"
    QLineEdit* DefOpKind = nullptr;
    QSpinBox* DefPlatDate = nullptr;
    QLineEdit* DefPlatOrder = nullptr;
    QCheckBox* RefreshContragentsAttributesWhenCopy = nullptr;
    QCheckBox* CopyMakesNewPlat = nullptr;
    // "Инструменты"
    QLineEdit* ArcEdit = nullptr;
    QLineEdit* ArcParamsEdit = nullptr;
    QLabel* AliasLab = nullptr;
    // "Валюта"
    QLineEdit* rub1 = nullptr;
    QLineEdit* rub2 = nullptr;
    QLineEdit* rub3 = nullptr;
    RadioGroup* RubSex = nullptr;
    QLineEdit* kop1 = nullptr;
    QLineEdit* kop2 = nullptr;
    QLineEdit* kop3 = nullptr;
    RadioGroup* kopSex = nullptr;
    QCheckBox* PrintZeroKops = nullptr;
    QLineEdit* TotalFmt = nullptr;
    QDoubleSpinBox* TestEd = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QLabel* TestLab = nullptr;
    // "НДС"
    QLineEdit* NDSFmtEd = nullptr;
    QLineEdit* EmptyNDSFmtEd = nullptr;
    QCheckBox* CalcNDSBySum = nullptr;
    QLineEdit* NDSLang = nullptr;
    QPlainTextEdit* NDSExpr = nullptr;
    // Not shown: the short name of the default payer.
    QLabel* DefLab = nullptr;

    QTabWidget* Pages = nullptr;

    // The settings as the controls hold them at the moment of the call.
    QVariant value(SettingId id) const override;
    QString aliasLab() const override;
    void setAliasLab(const QString& folder) override;
    // Sets the default payer and writes the settings at once, so that the restore on the next
    // showing of the window does not bring the old name back.
    void setDefLab(const QString& shortName) override;

    // The lines of a memo as the settings keep them: none for an empty memo.
    static QStringList memoLines(const QPlainTextEdit* memo);
    static void setMemoLines(QPlainTextEdit* memo, const QStringList& lines);

    // Change handlers; each acts at once.
    void rub1Change();
    void rub2Change();
    void rub3Change();
    void kop1Change();
    void kop2Change();
    void kop3Change();
    void RubSexClick();
    void kopSexClick();
    void PrintZeroKopsClick();
    void YearDigitsClick();
    // The width of years in date edits by the item index of "Вид": 1 two digits, 2 four; another
    // index leaves the width as it is.
    static void applyYearDigits(int itemIndex);
    void TestDateChange();
    void BitBtn2Click();
    void FormStorage1RestorePlacement();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the desktop's icon theme draws (the OK button, the archiver's browse button) is added at
    // the first show: reading the theme is a good part of start-up, which keeps this window hidden.
    void addThemedParts();
    QDialogButtonBox* m_buttons = nullptr;
    QAction* m_browseArchiver = nullptr;

    void FormCreate();
    QWidget* buildLayoutPage();
    QWidget* buildViewPage();
    QWidget* buildNewOrderPage();
    QWidget* buildToolsPage();
    QWidget* buildCurrencyPage();
    QWidget* buildVatPage();
    void connectHandlers();
    void chooseArchiver();

    // Puts every stored item's control at its default (PropsStorage) before the handlers are
    // connected.
    void setDefaults();
    QWidget* control(const PropsStorage::Item& item) const;
    void setControlValue(const PropsStorage::Item& item, const QVariant& value);
    QVariant controlValue(const PropsStorage::Item& item) const;

    std::vector<QWidget*> m_controls; // by the index of PropsStorage::items()
};

// The settings window for the whole run; null until it is made.
extern TPropsForm* PropsForm;
// How the window is made when first asked for; start-up sets it (and owns what it makes).
extern std::function<TPropsForm*()> makePropsForm;
// The settings window, made on first use. Error "Окно настроек не создано" when there is none and
// nothing to make it.
TPropsForm& propsForm();

} // namespace kestrel
