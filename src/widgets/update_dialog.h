#pragma once
// The dialog that offers a newer release: a header on the primary container
// colour with the update icon, the bold title and the version line under it;
// the release notes, scrolling; Cancel and Go to download (with the download
// icon). Cancel closes it with false, Go to download with true, a tap
// outside with no value.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "widgets/overlay.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class MaterialButton;
class ThemedLabel;
class WrapRow;

namespace updatedialog {
inline constexpr int kRadius = 16;
inline constexpr int kMaxWidth = 500;
inline constexpr int kMinHeight = 200;
inline constexpr int kMaxHeight = 400;
inline constexpr int kBodyMaxHeight = 200;
inline constexpr int kPadding = 24;
inline constexpr int kIconSize = 32;
} // namespace updatedialog

class UpdateDialog : public QWidget {
    Q_OBJECT
public:
    // `platform` as the version line names it ("Linux").
    UpdateDialog(const QString &body, const QString &platform, const QString &version, QWidget *parent = nullptr);

    QLabel *titleLabel() const;
    QLabel *versionLabel() const;
    QLabel *bodyLabel() const { return m_body; }
    QScrollArea *bodyArea() const { return m_bodyArea; }
    QWidget *header() const { return m_header; }
    QAbstractButton *cancelButton() const;
    QAbstractButton *downloadButton() const;

    // At most 500 wide, and never past the window.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // What the content needs, held between 200 and 400 (and the window).
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QSize windowSize() const;
    int naturalHeight(int width) const;
    void fitBody();

    QWidget *m_header;
    ThemedLabel *m_title;
    ThemedLabel *m_version;
    QLabel *m_body;
    QScrollArea *m_bodyArea;
    MaterialButton *m_cancel;
    MaterialButton *m_download;
    WrapRow *m_actions;
};

RouteResult showUpdateDialog(QWidget *context, const QString &body, const QString &platform, const QString &version);
// True for Go to download, false for Cancel, none when dismissed or when the
// context is gone.
QCoro::Task<std::optional<bool>> askUpdate(QPointer<QWidget> context, QString body, QString platform, QString version);
