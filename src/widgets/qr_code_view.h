#pragma once
// A text drawn as a QR code with square modules, or, when the text cannot be
// encoded, an error icon with "二维码生成失败" in its place.

#include <QWidget>
#include <optional>

#include "common/qr_code.h"

class QrCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(const QString &data, QWidget *parent = nullptr);
    QString data() const { return m_data; }
    bool isEncoded() const { return m_matrix.has_value(); }
    const std::optional<QrMatrix> &matrix() const { return m_matrix; }
    // Unset: black on white in a light theme, the text colour on the
    // surface in a dark one.
    void setColors(std::optional<QColor> ink, std::optional<QColor> paper);
    QColor ink() const;
    QColor paper() const;
    QSize sizeHint() const override { return {200, 200}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_data;
    std::optional<QrMatrix> m_matrix;
    std::optional<QColor> m_ink;
    std::optional<QColor> m_paper;
};
