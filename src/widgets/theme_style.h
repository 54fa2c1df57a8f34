#pragma once
// The application's style: the platform's own, but with the scroll bars
// and check boxes drawn in the colours of the theme in force, so every
// page shows the same thin bar and a check box that reads in dark too.

#include <QProxyStyle>

namespace themestyle {
inline constexpr int kScrollBarExtent = 10;
inline constexpr int kThumbInset = 2;
inline constexpr int kThumbMin = 32;
inline constexpr int kCheckSize = 18;
inline constexpr int kCheckRadius = 2;
} // namespace themestyle

class AppStyle : public QProxyStyle {
public:
    AppStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget = nullptr) const override;
};

// Puts the style on the application (once).
void installThemeStyle();
