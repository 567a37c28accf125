/*
 * Builds and runs the About dialog: program details, a clock and links on a sunken panel, with an
 * OK button below. The panel has two states, showing its child widgets or scrolling credits in
 * their place. Double-clicking the icon reaches the dialog through its event filter and starts the
 * scrolling, and OK stops it before closing. Plain labels get their mouse handling from that same
 * filter, while the buttons use signals. The panel's contents must exist before FormCreate runs,
 * because it puts the home page address on a button made there.
 */
#include "app/AboutBox.h"

#include "app/ProgramPicture.h"
#include "app/WebLinks.h"
#include "controls/Prompter.h"
#include "controls/WindowCaption.h"
#include "data/Database.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace kestrel {

// Shows its child widgets; while active, hides them and scrolls its text lines upward in a loop.
class TCreditsPanel : public QWidget
{
public:
    TCreditsPanel(QStringList lines, QWidget* parent) : QWidget(parent), m_lines(std::move(lines))
    {
        // One pixel every 40 ms, about 25 pixels a second.
        m_timer.setInterval(40);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
    }

    bool active() const { return m_timer.isActive(); }

    // The running timer is the only record of the state. A call that changes nothing returns
    // early, so starting twice does not rewind the text.
    void setActive(bool on)
    {
        if (on == active())
            return;
        // Offset zero puts the first line just below the bottom edge, so each run begins with an
        // empty panel.
        m_offset = 0;
        // Direct children are enough, since hiding a widget hides what is inside it. Stopping
        // shows every direct child, including one hidden for some other reason.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setVisible(!on);
        on ? m_timer.start() : m_timer.stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!active())
            return;
        QPainter p(this);
        p.setPen(QColor(0, 0, 128));
        const int lineHeight = fontMetrics().height() + 2;
        // The block's top starts at the bottom edge and rises as the offset grows; lines outside
        // the panel are clipped.
        int y = height() - m_offset;
        for (const QString& line : m_lines) {
            p.drawText(QRect(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }

private:
    void step()
    {
        // A full pass is the panel height plus the height of all lines, so the text leaves at the
        // top before it re-enters. With a height of 200 and 12 lines of 18 pixels that is 416
        // steps. The line height must match the one in paintEvent, or the loop would jump early or
        // pause.
        const int total = height() + int(m_lines.size()) * (fontMetrics().height() + 2);
        // The lower bound of 1 keeps the remainder from dividing by zero when the panel has no
        // height and there are no lines.
        m_offset = (m_offset + 1) % std::max(1, total);
        update();
    }

    QStringList m_lines;
    QTimer m_timer;
    int m_offset = 0;
};

namespace {

// A small analog clock showing the current time.
class AnalogClock : public QWidget
{
public:
    explicit AnalogClock(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(44, 44);
        // Repaints once a second; the time is read while painting, so a late tick does not make
        // the clock drift.
        auto* timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer->start(1000);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        // The margin keeps the outline inside the widget: at 44 pixels the radius is 20.5.
        const qreal r = std::min(width(), height()) / 2.0 - 1.5;
        p.setPen(QPen(QColor(0, 0, 128), 1.2));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(), r, r);
        for (int i = 0; i < 12; ++i) {
            // Angles run clockwise from twelve, and y grows downwards, hence sine for x and minus
            // cosine for y. Mark 3 gives a right angle and lands at the far right.
            const qreal a = i * std::numbers::pi / 6;
            p.drawLine(QPointF(std::sin(a) * r * 0.82, -std::cos(a) * r * 0.82),
                       QPointF(std::sin(a) * r, -std::cos(a) * r));
        }
        const QTime now = QTime::currentTime();
        // The hour hand moves between marks with the minutes: 15:30 gives (3 + 0.5) * 30 = 105
        // degrees.
        hand(p, (now.hour() % 12 + now.minute() / 60.0) * 30.0, r * 0.5, 2.2);
        hand(p, (now.minute() + now.second() / 60.0) * 6.0, r * 0.75, 1.5);
        p.setPen(QPen(Qt::red, 0.8));
        hand(p, now.second() * 6.0, r * 0.85, 0.8);
    }

private:
    // Draws from the centre, which the caller has moved to the origin. Only the pen's width
    // changes, so the colour set beforehand carries over; that is how the second hand comes out
    // red.
    static void hand(QPainter& p, qreal degrees, qreal length, qreal width)
    {
        const qreal a = degrees * std::numbers::pi / 180.0;
        QPen pen = p.pen();
        pen.setWidthF(width);
        p.setPen(pen);
        p.drawLine(QPointF(), QPointF(std::sin(a) * length, -std::cos(a) * length));
    }
};

QStringList creditsLines()
{
    return {
        u"Kestrel"_s,
        u"версия "_s + QStringLiteral(KESTREL_VERSION),
        QString(),
        u"Редактор платежных поручений"_s,
        QString(),
        u"Разработка:"_s,
        u"команда Kestrel"_s,
        QString(),
        u"Вопросы и пожелания:"_s,
        MailAddr(),
        QString(),
        u"Спасибо всем, кто помогал советом!"_s,
    };
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setCaption(*this, u"О программе"_s);
    setFixedSize(413, 241);

    auto* sunken = new QFrame(this);
    sunken->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_credits = new TCreditsPanel(creditsLines(), sunken);
    auto* sunkenLayout = new QVBoxLayout(sunken);
    sunkenLayout->setContentsMargins(2, 2, 2, 2);
    sunkenLayout->addWidget(m_credits);
    // The widgets are made children of the credits panel itself, because setActive hides and shows
    // exactly its direct children.
    buildPanel(m_credits);

    OKButton = new QPushButton(u"OK"_s, this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(sunken, 1);
    layout->addLayout(buttons);

    FormCreate();
}

// Fills the panel with a row of icon, texts and clock. The layout is installed on the panel, so
// these widgets are its direct children.
void TAboutBox::buildPanel(QWidget* panel)
{
    ProgramIcon = new QLabel(panel);
    ProgramIcon->setPixmap(programPicture(96));
    ProgramIcon->setToolTip(u"Двойной щелчок мышкой"_s);
    // A QLabel has no click signals, so its mouse events are caught in eventFilter.
    ProgramIcon->installEventFilter(this);

    auto* version = new QLabel(u"версия "_s + QStringLiteral(KESTREL_VERSION), panel);
    version->setObjectName(u"VersionLabel"_s);

    RxSpeedButton1 = new QToolButton(panel);
    RxSpeedButton1->setAutoRaise(true);
    RxSpeedButton1->setCursor(Qt::PointingHandCursor);
    RxSpeedButton1->setToolTip(u"Домашняя страничка"_s);
    RxSpeedButton1->setStatusTip(u"Переход к домашней страничке"_s);
    RxSpeedButton1->installEventFilter(this);
    connect(RxSpeedButton1, &QToolButton::clicked, this, [this] { RxSpeedButton1Click(); });
    // Gives the button its resting look from the start, the same one it returns to when the mouse
    // leaves.
    setButtonLook(false);

    Label2 = new QLabel(HomePageAddr.toString(), panel);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->installEventFilter(this);

    auto* texts = new QVBoxLayout;
    texts->addWidget(productTitle(panel, 30));
    texts->addWidget(version);
    // On a server, which one and how the connection is protected.
    if (data::Database* db = data::Database::find(QString::fromLatin1(data::Database::DefaultName));
        db && db->isConnected() && db->isServer()) {
        auto* server =
            new QLabel(u"База данных: %1\nСоединение: %2"_s.arg(db->file(), db->security()), panel);
        server->setObjectName(u"ConnectionLabel"_s);
        texts->addWidget(server);
    }
    texts->addStretch();
    texts->addWidget(RxSpeedButton1, 0, Qt::AlignLeft);
    texts->addWidget(Label2);

    auto* clockColumn = new QVBoxLayout;
    clockColumn->addWidget(new AnalogClock(panel));
    clockColumn->addStretch();

    auto* row = new QHBoxLayout(panel);
    row->addWidget(ProgramIcon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addLayout(clockColumn);
}

bool TAboutBox::creditsScrolling() const
{
    return m_credits->active();
}

// The dialog lives on the stack and is destroyed once exec returns.
void TAboutBox::showAbout(QWidget* parent)
{
    TAboutBox box(parent);
    Prompter::instance().exec(box);
}

// The double click and the link click are consumed here. Enter and Leave only change the button's
// look and pass on, so the button still does its own hover handling.
bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == ProgramIcon && type == QEvent::MouseButtonDblClick) {
        ProgramIconDblClick();
        return true;
    }
    // The type is tested before the cast, which is valid only for mouse events.
    if (watched == Label2 && type == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    if (watched == RxSpeedButton1 && type == QEvent::Enter)
        RxSpeedButton1MouseEnter();
    else if (watched == RxSpeedButton1 && type == QEvent::Leave)
        RxSpeedButton1MouseLeave();
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::FormCreate()
{
    RxSpeedButton1->setText(Homepage());
}

void TAboutBox::ProgramIconDblClick()
{
    // The icon is hidden along with the other children, so the credits run until OK is pressed.
    m_credits->setActive(true);
}

void TAboutBox::OKButtonClick()
{
    m_credits->setActive(false);
    accept();
}

void TAboutBox::Label2Click()
{
    // The label opens its own text, so what it shows must remain a complete address.
    openUrl(QUrl(Label2->text()));
}

// The button opens the address it shows, so a home page named in "web.ini" is where it leads.
void TAboutBox::RxSpeedButton1Click()
{
    openUrl(QUrl(RxSpeedButton1->text()));
}

void TAboutBox::RxSpeedButton1MouseEnter()
{
    setButtonLook(true);
}

void TAboutBox::RxSpeedButton1MouseLeave()
{
    setButtonLook(false);
}

// Bold is set in both states, so hovering changes only the underline and colour and not the weight
// of the text.
void TAboutBox::setButtonLook(bool hovered)
{
    QFont font = RxSpeedButton1->font();
    font.setBold(true);
    font.setUnderline(hovered);
    RxSpeedButton1->setFont(font);
    QPalette palette = RxSpeedButton1->palette();
    const QColor colour = hovered ? QColor(Qt::blue) : QColor(0, 0, 128);
    // Both text roles get the colour, so it applies whichever of the two the style draws with.
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::WindowText, colour);
    RxSpeedButton1->setPalette(palette);
}

} // namespace kestrel
