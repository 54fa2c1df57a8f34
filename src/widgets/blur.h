#pragma once
// The blur behind dialogs and side sheets: Gaussian, sigma 5 both ways,
// edges mirrored. Pure image work, no widgets.

#include <QImage>

namespace blur {

inline constexpr double kCommonSigma = 5.0;

// Three box passes per axis approximate the Gaussian of `sigma`.
QImage gaussian(const QImage &source, double sigma = kCommonSigma);

} // namespace blur
