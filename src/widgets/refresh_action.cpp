/*
 * Switches between a button and a spinner while an asynchronous task runs. A press emits
 * triggered, then starts run(), which sets the busy state, awaits the task and clears the state
 * again if the widget still exists. Callers without a task can drive the same display through
 * setBusy.
 */
#include "widgets/refresh_action.h"

#include <QPointer>

#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"

namespace {
// A separate coroutine with parameters by value: they are kept in its frame, whereas the captures
// of a lambda coroutine would die with the lambda object.
QCoro::Task<> runRefreshWhileAlive(QPointer<QObject> guard, RefreshAction::Task task)
{
    // The guard is tested once, before the start; a task already running is not stopped by its
    // end.
    if (guard) co_await task();
}
} // namespace

RefreshAction::RefreshAction(QWidget *parent)
    : QWidget(parent), m_button(new IconButton(IconGlyph::refresh, this)), m_spinner(new CommonCircleLoading(this))
{
    setFixedSize(40, 40);
    m_spinner->setFixedSize(20, 20);
    m_spinner->hide();
    l10n::applyTexts(this, [this] {
        setTooltipText(appLocalizations().refresh());
        m_button->setAccessibleName(appLocalizations().refresh());
        m_spinner->setAccessibleName(appLocalizations().refresh());
    });
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // setBusy can also be called from outside, so presses are refused whoever set the state.
        if (m_busy) return;
        Q_EMIT triggered();
        if (m_task) detachTask(run());
    });
}

RefreshAction::RefreshAction(Task task, QWidget *parent) : RefreshAction(parent)
{
    m_task = std::move(task);
}

RefreshAction::Task RefreshAction::whileAlive(QObject *guard, Task task)
{
    return [guard = QPointer<QObject>(guard), task = std::move(task)] { return runRefreshWhileAlive(guard, task); };
}

QCoro::Task<> RefreshAction::run()
{
    QPointer<RefreshAction> self(this);
    setBusy(true);
    co_await m_task();
    // The widget can be destroyed while the task is suspended; touching members after that would
    // be invalid.
    if (!self) co_return;
    setBusy(false);
}

void RefreshAction::setTooltipText(const QString &tooltip)
{
    m_button->setToolTip(tooltip);
}

void RefreshAction::setBusy(bool busy)
{
    m_busy = busy;
    // The keyboard user who pressed it stays here: hiding the focused one
    // would hand the focus to the next control. What shows now takes it
    // before the other goes.
    QWidget *shown = busy ? static_cast<QWidget *>(m_spinner) : m_button;
    QWidget *hidden = busy ? static_cast<QWidget *>(m_button) : m_spinner;
    shown->setVisible(true);
    if (hidden->hasFocus()) shown->setFocus(Qt::OtherFocusReason);
    hidden->setVisible(false);
}

void RefreshAction::resizeEvent(QResizeEvent *)
{
    m_button->setGeometry(rect());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}
