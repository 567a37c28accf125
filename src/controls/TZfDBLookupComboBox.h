#pragma once
// The program's lookup combo box: a one-line edit with a drop-down button in which the user picks a
// row of a directory by typing the first letters of its name. It binds a data field of an edited
// data set (holding a key) to a lookup data set; the key is LookupField, the text shown is the first
// field of LookupDisplay. Typing locates a lookup record whose display text begins with the typed
// text and completes the text, the rest selected. Leaving the box decides: a text that is the whole
// display text of the record the prefix search reaches is found — its key goes into the data field
// and OnFound is raised — anything else raises OnNotFound. The button (or Alt+Down) opens the popup
// list of the lookup records; choosing a row there writes its key at once.

#include <QLineEdit>
#include <QPointer>
#include <functional>

class QToolButton;

namespace kestrel::data {
class DataSet;
}

namespace kestrel {

class TMyList;

class TZfDBLookupComboBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TZfDBLookupComboBox(QWidget* parent = nullptr);
    ~TZfDBLookupComboBox() override;

    data::DataSet* dataSource() const;
    void setDataSource(data::DataSet* dataSet);
    QString dataField() const;
    void setDataField(const QString& name);
    data::DataSet* lookupSource() const;
    void setLookupSource(data::DataSet* dataSet);
    QString lookupField() const;
    void setLookupField(const QString& name);
    QString lookupDisplay() const;
    void setLookupDisplay(const QString& names);
    // The popup's width in pixels: 0 the combo's own, negative the width that shows the columns whole.
    int DropDownWith() const { return fDropDownWidth; }
    void setDropDownWith(int pixels) { fDropDownWidth = pixels; }

    // Raised by Check only, at most one per run; the argument is the combo.
    std::function<void(TZfDBLookupComboBox*)> OnFound;
    std::function<void(TZfDBLookupComboBox*)> OnNotFound;
    // The text shown for a key that the lookup data set does not hold (an enterprise no longer
    // marked for the list, an account cut by its field). Without it such a key is shown as itself
    // when the key is also the display field, and as an empty text otherwise.
    std::function<QString(TZfDBLookupComboBox*)> UnlistedText;

    // Locates the typed text and completes it.
    void Search();
    // Found or not found; writes the key when found. Errors of the data set reach the caller.
    void Check();
    // Shows the display text of the data field's key again.
    void PopupChanged();
    // The key the last found Check replaced in the data field (what it held before).
    const QString& replacedKey() const { return fReplacedKey; }
    // A row chosen in the popup list: shows its text and counts as the user's change.
    void showChosen(const QString& text);

    void DropDown();
    void CloseUp();
    void wrListVisible(bool visible);
    bool listVisible() const { return fListVisible; }
    void ButtonCLick();

    TMyList* popupList() const { return fPopup; }
    QToolButton* button() const { return fButton; }
    void setButtonHint(const QString& hint);
    QString buttonHint() const;

signals:
    // The toolkit's button-click event, before the list is toggled.
    void buttonClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeyDown(QKeyEvent* event);
    bool KeyPress(QKeyEvent* event);
    void DoExit();
    void placeButton();

    TMyList* fPopup = nullptr;
    bool fListVisible = false;
    bool fAcceptPopup = true;
    int fDropDownWidth = 0;
    // Leaving checks the text only when the user changed it: passing through changes nothing.
    QString fShownText; // the text last shown for the data field's key
    bool fUserChanged = false;
    QString fReplacedKey;
    QToolButton* fButton = nullptr;
    QPointer<QWidget> fWindow; // closing the list when it moves or goes to the background
};

} // namespace kestrel
