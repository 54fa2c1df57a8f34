#pragma once
// The thin scrollbar of the lists, and the box that keeps a growing list
// at its newest item while following is on.

#include "widgets/animation.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <any>
#include <functional>

namespace scrollsize {
inline constexpr int kThickness = 6;
inline constexpr int kRadius = 6;
inline constexpr int kShowMs = 1000;
inline constexpr int kToEndMs = 200;
} // namespace scrollsize

// A 6-wide bar with a rounded thumb, shown while scrolling; draggable.
class ThinScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ThinScrollBar(Qt::Orientation o, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    bool isShowing() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    qint64 m_lastActivity = 0;
    bool m_hovered = false;
};

// Wraps a scrollable and gives it the thin bar.
class CommonScrollBar : public QWidget {
    Q_OBJECT
public:
    explicit CommonScrollBar(QAbstractScrollArea *child, QWidget *parent = nullptr);
    QAbstractScrollArea *scrollable() const { return m_child; }

private:
    QAbstractScrollArea *m_child;
};

class ScrollToEndBox : public QWidget {
    Q_OBJECT
public:
    ScrollToEndBox(CommonScrollBar *child, std::function<void()> onFollowCancelled, QWidget *parent = nullptr);

    // The owner rebuilt the box: the list it shows and whether to follow.
    template<class T>
    void rebuild(const QList<T> &items, bool followEnd)
    {
        bool changed = true;
        if (const auto *old = std::any_cast<QList<T>>(&m_items)) changed = *old != items;
        m_items = items;
        apply(changed, followEnd);
    }

    bool isFastToEnd() const { return m_isFastToEnd; }
    bool isScrolling() const { return m_animation->isAnimating(); }
    // A scroll started by the user (wheel, keys, dragging the bar).
    void userScrolled();

private:
    void apply(bool itemsChanged, bool followEnd);
    void tryToEnd(std::function<void()> done);
    void fastToEnd();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QAbstractScrollArea> m_scrollable;
    std::function<void()> m_onFollowCancelled;
    std::any m_items;
    bool m_built = false;
    bool m_followEnd = false;
    bool m_isFastToEnd = false;
    AnimationController *m_animation;
    int m_animFrom = 0;
};
