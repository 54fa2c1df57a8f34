#pragma once
// A switch between light and dark that eases in: the window as it was
// drawn lies over the new theme and fades out over 200 ms.
//
// The new theme is set at once, so every widget is styled once, as for
// any theme change; only the picture moves. Blending the two drawings is
// what blending every colour of the two themes would draw.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class AnimationController;
struct ThemeData;

class ThemeFade : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;

    // Sets `data` as the application theme. Where that turns a shown
    // window from light to dark or back, the window's picture from before
    // fades out over it.
    static void switchTheme(QWidget *window, const ThemeData &data);
    // The fade running over `window`, if any.
    static ThemeFade *of(const QWidget *window);

    AnimationController *animation() const { return m_animation; }
    // How much of the old picture shows now: 1 at the switch, 0 at the end.
    double oldOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ThemeFade(QWidget *window);
    void start(const QPixmap &before);

    QPixmap m_before;
    AnimationController *m_animation;
};
