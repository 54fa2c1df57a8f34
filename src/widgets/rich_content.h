#pragma once
// The one view for rich panel content (notices, knowledge articles, plan
// descriptions): Markdown, HTML or plain text shown in a QTextBrowser that
// runs no scripts and reads no local files. Images come only over http(s)
// through the network image cache (never with the panel token): a
// placeholder until each arrives, a failure box with its alt text when it
// cannot load. Links open through the shared safe opener; "#id" links
// scroll inside the content.

#include <QHash>
#include <QImage>
#include <QTextBrowser>
#include <memory>

#include "common/rich_text.h"

class QTextDocument;
class TimerHandle;
struct ThemeData;

// Notices and knowledge articles space their blocks differently; articles
// style h5, h6 and table rows too. A plan's description has a small table
// of its own: body, paragraph, list, item, strong and link, 13 px on a
// narrow page and 14 px on a wide one (planNarrow, planWide).
enum class RichLook { notice, article, planNarrow, planWide };

struct RichHeadingStyle {
    int level;
    double fallbackSize; // when the theme has no size for its text style
    int marginTop;
    int marginBottom;
};
// The headings a look styles, h1 first.
QList<RichHeadingStyle> richHeadingStyles(RichLook look);
// Space under a paragraph.
int richParagraphGap(RichLook look);

// The per-tag styles as a style sheet, from the theme's colours and sizes.
QString richContentStyleSheet(const ThemeData &theme, RichLook look = RichLook::notice);

class RichContentView : public QTextBrowser {
    Q_OBJECT
public:
    explicit RichContentView(QWidget *parent = nullptr);
    ~RichContentView() override;

    // Reads the body as Markdown, HTML or plain text (richtext::contentToHtml).
    void setContent(const QString &body);
    // Shows HTML as it is.
    void setHtmlContent(const QString &html);
    // Empty room below the last line (e.g. for a floating button).
    void setBottomSpace(int px);
    // The style table; notice by default. Notices also frame their pictures.
    void setLook(RichLook look);
    RichLook look() const { return m_look; }

    enum class ImageState { loading, loaded, failed };
    int imageCount() const { return int(m_images.size()); }
    ImageState imageState(int index) const { return m_images.at(index).state; }
    // Address and alt text of each image, in order.
    QList<richtext::ImageRef> images() const;
    // Loads not ended yet.
    int pendingImages() const;

    // Handles a tapped address (the anchorClicked slot); public for keyboard
    // activation and tests. Gives whether it was handed to the desktop. An
    // address that is refused (a scheme other than http, https or mailto, or
    // no scheme at all) or that the desktop cannot open is only logged with
    // the address ("Unable to open link: " and the address); nothing is shown.
    bool openLink(const QUrl &url);

    // False while a long text shows only its first part.
    bool isComplete() const { return m_complete; }

Q_SIGNALS:
    // Every image has loaded or failed.
    void imagesSettled();
    // The whole of a long text is shown (after its first part).
    void contentComplete();
    // The laid-out document grew or shrank (a picture arrived, the width
    // changed), for a view kept as tall as its content.
    void documentHeightChanged();

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Image {
        richtext::ImageRef ref;
        ImageState state = ImageState::loading;
        bool started = false;
        QImage original;
        double fraction = -1; // download progress; −1 unknown
        QList<int> positions; // where it stands in the document
    };
    void applyHtml();
    static QTextDocument *buildDocument(const QString &html, const QString &styleSheet, int bottomSpace);
    void showDocument(QTextDocument *doc);
    void startLoad(int index);
    void loaded(int index, const QImage &image, bool ok);
    void progress(int index, qint64 received, qint64 total);
    QImage renderedImage(int index) const;
    QImage placeholder(double fraction) const;
    QImage failureBox(const QString &alt) const;
    QImage framedImage(const QImage &original) const;
    void scrollToFragment(const QString &name);
    int availableWidth() const;
    void findPositions();
    void scheduleRelayout(int index);
    void flushRelayout();
    void refreshTheme();

    QString m_html;                 // with images rewritten
    std::vector<Image> m_images;
    QList<int> m_dirty;
    std::shared_ptr<TimerHandle> m_relayoutTimer;
    int m_laidOutWidth = 0;
    int m_bottomSpace = 0;
    RichLook m_look = RichLook::notice;
    quint64 m_generation = 0;       // a newer content drops older loads
    bool m_complete = true;
    quint64 m_builds = 0;           // a newer document drops an older one in the making
};
