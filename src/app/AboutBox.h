#pragma once
// The About box: program picture, title, version, clock and the home-page link; a double-click on
// the picture starts the credits scrolling in a loop.

#include <QDialog>

class QLabel;
class QToolButton;
class QPushButton;

namespace kestrel {

class TCreditsPanel;

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    bool creditsScrolling() const;

    // Creates the box, shows it modally and frees it.
    static void showAbout(QWidget* parent);

    QLabel* ProgramIcon;
    QToolButton* RxSpeedButton1; // the home-page button
    QLabel* Label2;              // the web-address label
    QPushButton* OKButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void ProgramIconDblClick();
    void OKButtonClick();
    void Label2Click();
    void RxSpeedButton1Click();
    void RxSpeedButton1MouseEnter();
    void RxSpeedButton1MouseLeave();

    void buildPanel(QWidget* panel);
    void setButtonLook(bool hovered);

    TCreditsPanel* m_credits;
};

} // namespace kestrel
