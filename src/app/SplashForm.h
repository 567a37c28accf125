#pragma once
// The splash window shown during start-up, with the progress bar the entry sequence advances.

#include <QWidget>

class QProgressBar;

namespace kestrel {

class TSplashForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    QProgressBar* Progress;

private:
    void centreOnScreen();
};

// The splash window while it exists (start-up only), otherwise nullptr.
extern TSplashForm* SplashForm;

// Both act on SplashForm and do nothing without it. The bar clamps to 0..100; the window is
// repainted and pending events processed so the screen keeps up with a busy start-up.
void setSplashPos(int value);
void addSplashPos(int value);

} // namespace kestrel
