/*
 * Builds a small frameless window of fixed size with picture, title, version and progress bar, and
 * lets two free functions move the bar. They reach the window through the global SplashForm, which
 * starts as null and is not set here, so the owner of the window has to set and clear it.
 * addSplashPos() goes through setSplashPos(), which keeps the clamping and repainting in one
 * place.
 */
#include "app/SplashForm.h"

#include "app/ProgramPicture.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kestrel {

TSplashForm* SplashForm = nullptr;

namespace {

QWidget* versionRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(u"Версия"_s, row));
    auto* version = new QLabel(QStringLiteral(KESTREL_VERSION), row);
    version->setObjectName(u"VersionLabel"_s);
    layout->addWidget(version);
    layout->addStretch();
    return row;
}

} // namespace

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(u"SplashForm"_s);
    setFixedSize(289, 199);

    // The bevel fills the window without a margin and is the parent of the other widgets, so its
    // raised edge runs round the whole splash.
    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevel->setLineWidth(2);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bevel);

    auto* picture = new QLabel(bevel);
    picture->setPixmap(programPicture(96));
    auto* texts = new QVBoxLayout;
    texts->addWidget(productTitle(bevel, 34));
    texts->addWidget(versionRow(bevel));
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    Progress = new QProgressBar(bevel);
    Progress->setObjectName(u"Progress"_s);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Progress->setFixedHeight(16);

    auto* inner = new QVBoxLayout(bevel);
    inner->setContentsMargins(12, 12, 12, 10);
    inner->addLayout(top, 1);
    inner->addWidget(Progress);

    centreOnScreen();
}

void TSplashForm::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The size is fixed in the constructor, so it is already right before the window is first
    // shown.
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void setSplashPos(int value)
{
    if (!SplashForm)
        return;
    // QProgressBar ignores a value outside its range, so an unclamped 105 would leave the bar
    // where it was instead of full.
    SplashForm->Progress->setValue(
        std::clamp(value, SplashForm->Progress->minimum(), SplashForm->Progress->maximum()));
    SplashForm->repaint();
    // This comes last because a handler run from here may close the splash; SplashForm is not
    // touched afterwards.
    QCoreApplication::processEvents();
}

void addSplashPos(int value)
{
    // Steps add to the clamped position: 95 and a step of 10 give 100.
    if (SplashForm)
        setSplashPos(SplashForm->Progress->value() + value);
}

} // namespace kestrel
