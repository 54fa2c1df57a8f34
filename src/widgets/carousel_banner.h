#pragma once
// Promotional slides from the remote configuration: one picture at a time
// across the full width, changing by itself every 4 s when there is more than
// one, with dots below; a tap opens the slide's link through the safe opener.

#include <QImage>
#include <QList>
#include <QWidget>
#include <memory>

#include "models/panel/remote_config.h"

class AnimationController;
class TimerHandle;

namespace carousel {
inline constexpr int kTallHeight = 180;
inline constexpr int kShortHeight = 130;
inline constexpr int kTallFromWidth = 400;
inline constexpr int kAutoPlayMs = 4000;
inline constexpr int kChangeMs = 800;
inline constexpr int kDotMs = 300;
inline constexpr int kRadius = 12;
inline constexpr int kDotsBottom = 12;
inline constexpr int kActiveDot = 10;
inline constexpr int kDot = 8;
inline constexpr int kDotGap = 8;
// One turn of the loading indicator.
inline constexpr int kSpinnerTurnMs = 1000;
} // namespace carousel

class CarouselBanner : public QWidget {
    Q_OBJECT
public:
    explicit CarouselBanner(const QList<Carousel> &slides, QWidget *parent = nullptr);
    ~CarouselBanner() override;

    // 180 on a window at least 400 wide, else 130: the slide's height.
    static int bannerHeight(int windowWidth);
    // Room around the slide for its shadow, so that nothing cuts it.
    static QMargins shadowMargins() { return {4, 2, 4, 6}; }
    // Where the slide in view is drawn.
    QRectF slideBox() const;

    int slideCount() const { return int(m_slides.size()); }
    int currentIndex() const { return m_index; }
    bool hasDots() const { return slideCount() > 1; }
    bool isAutoPlaying() const;
    enum class ImageState { loading, loaded, failed };
    ImageState imageState(int index) const { return m_slides.at(index).state; }

    // Moves to the slide (wrapping), animated.
    void showSlide(int index);
    void next() { showSlide(m_index + 1); }
    void previous() { showSlide(m_index - 1); }
    // Opens the link of the slide in view; an empty link does nothing.
    void openCurrent();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);
    // The platform refused the link: show "Unable to open link".
    void linkRefused(const QString &message);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    struct Slide {
        Carousel data;
        ImageState state = ImageState::loading;
        QImage image;
    };
    void loadImages();
    void armAutoPlay();
    // The loading indicator turns while the slide in view is loading.
    void updateSpinner();
    void paintSlide(QPainter &p, int index, const QRectF &box) const;
    void paintDots(QPainter &p) const;

    QList<Slide> m_slides;
    int m_index = 0;
    int m_from = 0;
    int m_direction = 1;
    double m_dragDx = 0;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_loadedHeight = 0;
    AnimationController *m_change;
    AnimationController *m_dots;
    AnimationController *m_spinner;
    std::shared_ptr<TimerHandle> m_autoPlay;
};
