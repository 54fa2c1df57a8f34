// The widget gallery: each set of widgets is one tab, and brings the steps
// that open its overlays for the screenshots.

#pragma once

#include <QLabel>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

// One screenshot step: act, let the clock run waitMs, then grab the window as
// "<shot>-light.png" / "<shot>-dark.png" (no file when shot is empty).
struct GalleryStep {
    static constexpr qint64 settleMs = 1200;

    QString shot;
    std::function<void()> act;
    qint64 waitMs = settleMs;
};

struct GallerySet {
    QString title;
    QWidget *page = nullptr;
    // The window size the screenshots start from.
    QSize size;
    QList<GalleryStep> steps;
};

QLabel *galleryHeading(const QString &text);

GallerySet buildWidgetSet();
GallerySet buildListSet();
