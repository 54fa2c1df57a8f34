#pragma once
// The application's own title bar over a 40 px strip at the top of the
// window: a drag area (double click maximises) and the buttons pin,
// minimise, maximise and close.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace platform {
class WindowControl;
}

// The glyphs of the title bar's buttons.
enum class HeaderGlyph { pin, pinOutlined, minimize, maximize, restore, close };

class HeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HeaderButton(HeaderGlyph glyph, QWidget *parent = nullptr);
    void setGlyph(HeaderGlyph glyph);
    HeaderGlyph glyph() const { return m_glyph; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    HeaderGlyph m_glyph;
};

class WindowHeader : public QWidget {
    Q_OBJECT
public:
    // Without a control, the running application's window.
    explicit WindowHeader(platform::WindowControl *control = nullptr, QWidget *parent = nullptr);

    bool isMaximized() const { return m_maximized; }
    bool isPinned() const { return m_pinned; }
    HeaderButton *pinButton() const { return m_pin; }
    HeaderButton *minimizeButton() const { return m_minimize; }
    HeaderButton *maximizeButton() const { return m_maximize; }
    HeaderButton *closeButton() const { return m_close; }

    void updateMaximized();
    void updatePin();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;

private:
    void initNotifier();
    void refreshGlyphs();

    QPointer<platform::WindowControl> m_control;
    HeaderButton *m_pin;
    HeaderButton *m_minimize;
    HeaderButton *m_maximize;
    HeaderButton *m_close;
    bool m_maximized = false;
    bool m_pinned = false;
    bool m_pressed = false;
    QPoint m_pressPos;
};

// A strip of the header's height above the child, with the header drawn
// over the strip.
class WindowHeaderContainer : public QWidget {
    Q_OBJECT
public:
    explicit WindowHeaderContainer(QWidget *child, platform::WindowControl *control = nullptr,
                                   QWidget *parent = nullptr);
    WindowHeader *header() const { return m_header; }
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QPointer<QWidget> m_child;
    WindowHeader *m_header;
};
