/*
 * Switches the application theme and covers the jump with a picture of the old look that fades out
 * on top. switchTheme grabs the window before setting the theme, then hands the picture to an
 * overlay child, created on first need and reused afterwards. The overlay's animation repaints it
 * as its value moves, and completion hides it and drops the picture.
 */
#include "widgets/theme_fade.h"

#include <QEvent>
#include <QPainter>

#include "widgets/animation.h"
#include "widgets/curves.h"
#include "widgets/theme.h"

void ThemeFade::switchTheme(QWidget *window, const ThemeData &data)
{
    QWidget *top = window ? window->window() : nullptr;
    // A fade needs a window on screen and a change between light and dark; other switches set the
    // theme without grabbing a picture. This is worked out before setApplication, which replaces
    // the theme it compares with.
    const bool turns = top && top->isVisible() && !top->isMinimized() && Theme::application().isDark() != data.isDark();
    // What is on screen now, a fade under way included, so a switch back
    // halfway goes on from where it stands.
    QPixmap before;
    if (turns) before = top->grab();
    Theme::setApplication(data);
    if (!turns) return;
    ThemeFade *fade = top->findChild<ThemeFade *>(QString(), Qt::FindDirectChildrenOnly);
    if (!fade) fade = new ThemeFade(top);
    fade->start(before);
}

ThemeFade *ThemeFade::of(const QWidget *window)
{
    if (!window) return nullptr;
    ThemeFade *fade = window->window()->findChild<ThemeFade *>(QString(), Qt::FindDirectChildrenOnly);
    return fade && fade->isVisible() ? fade : nullptr;
}

ThemeFade::ThemeFade(QWidget *window) : QWidget(window), m_animation(new AnimationController(kDurationMs, this))
{
    setObjectName(QStringLiteral("ThemeFade"));
    // Only a picture: the pointer and the keyboard reach the page below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(m_animation, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_animation, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
        if (s != AnimationController::Status::completed) return;
        hide();
        m_before = QPixmap();
    });
    window->installEventFilter(this);
}

bool ThemeFade::eventFilter(QObject *watched, QEvent *event)
{
    // No layout manages the overlay, so it takes the window's new size here; the event itself is
    // passed on.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ThemeFade::start(const QPixmap &before)
{
    m_before = before;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    m_animation->forwardFrom(0.0);
    update();
}

double ThemeFade::oldOpacity() const
{
    return 1.0 - curves::linear(m_animation->value());
}

void ThemeFade::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(oldOpacity());
    p.drawPixmap(0, 0, m_before);
}
