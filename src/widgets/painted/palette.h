#pragma once
// A painted colour picker: a hue ring around a square of saturation and
// value. Every change is written at once into the caller's colour holder.
// The keys pick any colour as the mouse does: the arrows move the square's
// thumb (saturation left and right, value up and down), Page Up and Page
// Down turn the ring's, Home and End go to the square's left and right
// edges, with Ctrl to its top and bottom; Shift makes a step larger.

#include "common/geometry/color_wheel.h"
#include "widgets/accessible.h"

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QWidget>

// An observable colour owned by the caller.
class ColorHolder : public QObject {
    Q_OBJECT
public:
    explicit ColorHolder(const QColor &color = Qt::white, QObject *parent = nullptr) : QObject(parent), m_color(color) {}
    QColor color() const { return m_color; }
    void setColor(const QColor &color)
    {
        if (color == m_color) return;
        m_color = color;
        Q_EMIT changed(m_color);
    }

Q_SIGNALS:
    void changed(const QColor &color);

private:
    QColor m_color;
};

class Palette : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    // Takes hue, saturation and value from the holder once; later changes
    // that others make to the holder do not move the thumbs.
    explicit Palette(ColorHolder *controller, QWidget *parent = nullptr);

    const colorwheel::PaletteModel &model() const { return m_model; }
    QSize sizeHint() const override { return {250, 250}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::ColorChooser; }
    QString accessibleText() const override;
    // The colour chosen: its name and its code.
    QString accessibleValue() const override;
    bool activate() override { return false; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointF fromCentre(const QPointF &position) const;
    void handleChange();
    void describe();
    QPixmap ringLayer();
    QPixmap shadeLayer();

    ColorHolder *m_controller;
    colorwheel::PaletteModel m_model;
    QPixmap m_ring;
    QPixmap m_shade;
    double m_shadeHue = -1;
};
