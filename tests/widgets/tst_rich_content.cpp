#include <QJsonArray>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../common/panel/standin_process.h"
#include "common/common_print.h"
#include "common/network_image_cache.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/credential_store.h"
#include "common/safe_url.h"
#include "support/test_support.h"
#include "manager/status_manager.h"
#include "providers/state_fixture.h"
#include "manager/status_queue.h"
#include "widgets/rich_content.h"
#include "widgets/theme.h"

#include <QTextBlock>
#include <QFontInfo>
#include <QAbstractTextDocumentLayout>

namespace {

// Every address handed to the desktop, instead of a browser.
struct RichOpenedLinks {
    QList<QUrl> urls;
    RichOpenedLinks()
    {
        setOutsideUrlOpener([this](const QUrl &u) {
            urls << u;
            return true;
        });
    }
    ~RichOpenedLinks() { setOutsideUrlOpener({}); }
};

} // namespace

class TestRichContent : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    QTemporaryDir m_cacheDir;

    QString img(const QString &name, int w = 64, int h = 48) const
    {
        return m_standin.url(QStringLiteral("/img/%1.png?w=%2&h=%3").arg(name).arg(w).arg(h));
    }

private Q_SLOTS:
    void initTestCase()
    {
        resetState(); // the status notices read the application state
        QVERIFY(m_standin.start());
        NetworkImageCache::instance().setDiskDirectory(m_cacheDir.path());
    }
    void init()
    {
        m_standin.reset();
        NetworkImageCache::instance().clearMemory();
    }

    void imagesLoadOrFailWithTheirAltText()
    {
        RichContentView view;
        view.resize(400, 300);
        QSignalSpy settled(&view, &RichContentView::imagesSettled);
        view.setContent(QStringLiteral("# News\n\n![ok](%1)\n\n![Broken map](%2)\n\n<img alt=\"no address\">")
                            .arg(img(QStringLiteral("ok")), m_standin.url(QStringLiteral("/missing.png"))));
        QCOMPARE(view.imageCount(), 2);
        QCOMPARE(view.pendingImages(), 2);
        QVERIFY(settled.wait(testsupport::kWaitLimitMs));
        QCOMPARE(view.imageState(0), RichContentView::ImageState::loaded);
        QCOMPARE(view.imageState(1), RichContentView::ImageState::failed);
        QCOMPARE(view.images().at(1).alt, QStringLiteral("Broken map"));
    }

    // A long text shows its first blocks at once and the whole shortly after;
    // an image past the first part still loads.
    void longTextArrivesWhole()
    {
        QString md = QStringLiteral("# Start\n\n");
        for (int i = 0; i < 600; ++i) md += QStringLiteral("Paragraph %1 with **some** words.\n\n").arg(i);
        md += QStringLiteral("![tail](%1)\n\n## Last heading\n").arg(img(QStringLiteral("tail")));
        RichContentView view;
        view.resize(500, 400);
        QSignalSpy complete(&view, &RichContentView::contentComplete);
        QSignalSpy settled(&view, &RichContentView::imagesSettled);
        view.setContent(md);
        QVERIFY(!view.isComplete());
        QVERIFY(view.toPlainText().startsWith(QLatin1String("Start")));
        QVERIFY(!view.toPlainText().contains(QLatin1String("Last heading")));
        QVERIFY(complete.wait(testsupport::kWaitLimitMs));
        QVERIFY(view.isComplete());
        QVERIFY(view.toPlainText().contains(QLatin1String("Last heading")));
        QVERIFY(settled.count() > 0 || settled.wait(testsupport::kWaitLimitMs));
        QCOMPARE(view.imageState(0), RichContentView::ImageState::loaded);
    }

    void onlyWebAddressesAreFetched()
    {
        RichContentView view;
        QSignalSpy settled(&view, &RichContentView::imagesSettled);
        view.setHtmlContent(QStringLiteral("<img src=\"file:///etc/hostname\"><img src=\"data:image/png;base64,AAAA\">"
                                           "<img src=\"/relative.png\"><link rel=\"stylesheet\" href=\"file:///etc/passwd\">"));
        QVERIFY(settled.wait(testsupport::kWaitLimitMs));
        for (int i = 0; i < view.imageCount(); ++i) QCOMPARE(view.imageState(i), RichContentView::ImageState::failed);
        QVERIFY(!view.toPlainText().contains(QLatin1String("root")));
    }

    // The panel client holds a token and sends it to the panel; the image
    // cache fetches a picture from the same host without it.
    void imagesNeverCarryThePanelToken()
    {
        ConfigService::setApiBaseUrl(m_standin.url(QStringLiteral("/api/v1")));
        ApiService api(std::make_shared<MemoryCredentialStore>());
        QCoro::waitFor(api.saveToken(QStringLiteral("tok-secret")));
        HttpRequest panel;
        panel.path = QStringLiteral("/user/info");
        QCoro::waitFor(api.send(panel));
        QCOMPARE(StandinProcess::header(m_standin.log(QStringLiteral("/api/v1/user/info")).first(), "Authorization"),
                 QStringLiteral("tok-secret"));

        RichContentView view;
        QSignalSpy settled(&view, &RichContentView::imagesSettled);
        view.setContent(QStringLiteral("![a](%1)").arg(img(QStringLiteral("token-check"))));
        QVERIFY(settled.wait(testsupport::kWaitLimitMs));
        QCOMPARE(view.imageState(0), RichContentView::ImageState::loaded);
        const QJsonArray log = m_standin.log(QStringLiteral("/img/token-check.png"));
        QCOMPARE(log.size(), 1);
        QVERIFY(!StandinProcess::hasHeader(log.first(), "Authorization"));
        QVERIFY(!StandinProcess::hasHeader(log.first(), "Cookie"));
    }

    // A link that does not open shows nothing: it only writes one line to
    // the log with its address, without the password, and web addresses
    // masked as every log line has them.
    void linkTaps_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("logged");
        const QString unable = QStringLiteral("[APP] Unable to open link: ");
        QTest::newRow("https") << "https://example.com/a" << true << QString();
        QTest::newRow("http") << "http://example.com/a" << true << QString();
        QTest::newRow("mailto") << "mailto:help@example.com" << true << QString();
        QTest::newRow("javascript") << "javascript:alert(1)" << false << unable + "javascript:alert(1)";
        QTest::newRow("file") << "file:///etc/passwd" << false << unable + "file:///etc/passwd";
        QTest::newRow("relative") << "plans/1" << false << unable + "plans/1";
        QTest::newRow("root relative") << "/user/plan" << false << unable + "/user/plan";
        QTest::newRow("custom scheme") << "clash://install-config?url=x" << false << unable + "clash://install-config?url=x";
        QTest::newRow("password left out") << "ftp://alice:s3cret@files.example.com/a" << false
                                           << unable + "ftp://alice@files.example.com/a";
        QTest::newRow("line break stays encoded") << "javascript:a()%0A[APP] forged" << false
                                                  << unable + "javascript:a()%0A[APP] forged";
        QTest::newRow("desktop cannot open it") << "https://example.com/refused" << false << unable + "****";
        QTest::newRow("empty") << "" << false << QString();
    }
    void linkTaps()
    {
        QFETCH(QString, href);
        QFETCH(bool, opened);
        QFETCH(QString, logged);
        QList<QUrl> handed;
        setOutsideUrlOpener([&handed](const QUrl &u) {
            handed << u;
            return !u.path().endsWith(QLatin1String("refused"));
        });
        QStringList lines;
        commonPrint().setPrinter([&lines](const QString &line) { lines << line; });
        auto *view = new RichContentView;
        StatusManager window(view);
        QStringList notices;
        connect(window.queue(), &StatusQueue::posted, &window, [&notices](const CommonMessage &m) { notices << m.text; });
        view->setContent(QStringLiteral("[tap](%1)").arg(href));
        QCOMPARE(view->openLink(QUrl(href)), opened);
        setOutsideUrlOpener({});
        commonPrint().setPrinter({});
        QCOMPARE(handed.size(), opened || href.endsWith(QLatin1String("refused")) ? 1 : 0);
        QCOMPARE(lines, logged.isEmpty() ? QStringList() : QStringList{logged});
        QCOMPARE(notices, QStringList());
    }

    // An address that does not even parse is logged as a failure to open.
    void unparsableLinkIsLogged()
    {
        QStringList lines;
        commonPrint().setPrinter([&lines](const QString &line) { lines << line; });
        RichContentView view;
        const QUrl broken(QStringLiteral("http://[::1"));
        QVERIFY(!broken.isValid());
        QVERIFY(!view.openLink(broken));
        commonPrint().setPrinter({});
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("[APP] 打开链接失败: ")), qPrintable(lines.first()));
    }

    // The two style tables as the document applies them: the space around
    // each heading and paragraph, and the heading sizes (the theme's, as
    // every theme here names them).
    void styleTables_data()
    {
        QTest::addColumn<bool>("article");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<double>("size");
        const TextTheme t = Theme::of(nullptr).text;
        QTest::newRow("notice p") << false << "p" << 0 << 8 << 0.0;
        QTest::newRow("notice h1") << false << "h1" << 16 << 8 << t.headlineSmall.size;
        QTest::newRow("notice h2") << false << "h2" << 12 << 6 << t.titleLarge.size;
        QTest::newRow("notice h3") << false << "h3" << 8 << 4 << t.titleMedium.size;
        QTest::newRow("notice h4") << false << "h4" << 8 << 4 << t.titleSmall.size;
        QTest::newRow("article p") << true << "p" << 0 << 12 << 0.0;
        QTest::newRow("article h1") << true << "h1" << 24 << 12 << t.headlineSmall.size;
        QTest::newRow("article h2") << true << "h2" << 20 << 10 << t.titleLarge.size;
        QTest::newRow("article h3") << true << "h3" << 16 << 8 << t.titleMedium.size;
        QTest::newRow("article h4") << true << "h4" << 12 << 6 << t.titleSmall.size;
        QTest::newRow("article h5") << true << "h5" << 10 << 6 << t.bodyLarge.size;
        QTest::newRow("article h6") << true << "h6" << 8 << 4 << t.bodyMedium.size;
    }
    void styleTables()
    {
        QFETCH(bool, article);
        QFETCH(QString, tag);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(double, size);
        RichContentView view;
        view.setLook(article ? RichLook::article : RichLook::notice);
        view.setHtmlContent(QStringLiteral("<p>before</p><%1>Styled</%1><p>after</p>").arg(tag));
        const QTextBlock block = view.document()->findBlock(view.toPlainText().indexOf(QLatin1String("Styled")));
        QCOMPARE(block.text(), QStringLiteral("Styled"));
        QCOMPARE(block.blockFormat().topMargin(), double(top));
        QCOMPARE(block.blockFormat().bottomMargin(), double(bottom));
        const QTextCharFormat chars = block.begin().fragment().charFormat();
        // The size of the font the text is drawn in (Qt's own step for a
        // heading level must not win); a paragraph keeps the body's size.
        if (size > 0) QCOMPARE(QFontInfo(chars.font()).pixelSize(), qRound(size * Theme::textScale()));
        QCOMPARE(chars.fontWeight() >= QFont::Bold, tag.startsWith(QLatin1Char('h')));
    }

    // Notice pictures take the full width in a frame; article pictures keep
    // their own size.
    void noticePicturesAreFramedAtFullWidth()
    {
        for (RichLook look : {RichLook::notice, RichLook::article}) {
            RichContentView view;
            view.setLook(look);
            view.resize(400, 300);
            QSignalSpy settled(&view, &RichContentView::imagesSettled);
            view.setContent(QStringLiteral("![small](%1)\n\nafter").arg(img(QStringLiteral("framed"), 100, 50)));
            QVERIFY(settled.wait(testsupport::kWaitLimitMs));
            QCOMPARE(view.imageState(0), RichContentView::ImageState::loaded);
            const QImage shown = view.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("rich-image:0"))).value<QImage>();
            const QSize logical = shown.size() / shown.devicePixelRatio();
            // The picture's line is as high as the picture, not spread like
            // a line of text: the next paragraph follows right under it.
            view.document()->documentLayout()->documentSize(); // laid out with the picture in place
            const QTextBlock picture = view.document()->begin();
            const QTextBlock after = picture.next();
            QCOMPARE(after.text().trimmed(), QStringLiteral("after"));
            const QRectF pictureBox = view.document()->documentLayout()->blockBoundingRect(picture);
            const double gap = view.document()->documentLayout()->blockBoundingRect(after).top() - pictureBox.top();
            QVERIFY2(gap <= logical.height() + richParagraphGap(look) + 8, qPrintable(QStringLiteral("%1 below a picture %2 high").arg(gap).arg(logical.height())));
            if (look == RichLook::notice) {
                QVERIFY2(logical.width() > 300, qPrintable(QString::number(logical.width())));
                // Twice as wide as high, with 8 above and below.
                QVERIFY(qAbs(logical.height() - 16 - logical.width() / 2) <= 1);
                // The corners are cut round: the very corner pixel stays clear.
                QCOMPARE(qAlpha(shown.pixel(0, 8 * shown.devicePixelRatio())), 0);
            } else {
                QCOMPARE(logical, QSize(100, 50 + 16));
            }
        }
    }

    void fragmentLinksScrollInsideTheContent()
    {
        RichOpenedLinks links;
        RichContentView view;
        view.resize(300, 200);
        view.show();
        QString md = QStringLiteral("[to the end](#the-end)\n\n");
        for (int i = 0; i < 80; ++i) md += QStringLiteral("Line %1\n\n").arg(i);
        md += QStringLiteral("## The end\n");
        view.setContent(md);
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        view.openLink(QUrl(QStringLiteral("#the-end")));
        QVERIFY(view.verticalScrollBar()->value() > 0);
        QVERIFY(links.urls.isEmpty());
    }

    // Decoded pictures past the memory limit are dropped.
    void memoryCacheStaysWithinItsLimit()
    {
        NetworkImageCache &cache = NetworkImageCache::instance();
        const NetworkImageCache::Limits saved = cache.limits();
        NetworkImageCache::Limits small = saved;
        small.memoryBytes = 3 * 100 * 100 * 4; // three 100 × 100 pictures
        cache.setLimits(small);
        QObject ctx;
        int done = 0;
        for (int i = 0; i < 6; ++i) {
            cache.load(QUrl(img(QStringLiteral("bound%1").arg(i), 100, 100)), &ctx, [&done](const ImageLoad &r) {
                QVERIFY(r.ok());
                ++done;
            });
        }
        QTRY_COMPARE(done, 6);
        QVERIFY(cache.memoryUsed() <= small.memoryBytes);
        int kept = 0;
        for (int i = 0; i < 6; ++i) kept += cache.cached(QUrl(img(QStringLiteral("bound%1").arg(i), 100, 100))).has_value();
        QVERIFY(kept >= 1 && kept <= 3);
        cache.setLimits(saved);
    }

    void oversizedDownloadsAreDropped()
    {
        NetworkImageCache &cache = NetworkImageCache::instance();
        const NetworkImageCache::Limits saved = cache.limits();
        NetworkImageCache::Limits small = saved;
        small.maxDownloadBytes = 1000;
        cache.setLimits(small);
        m_standin.script(QJsonObject{{"path", "/img/huge.png"}, {"size", 200000}, {"contentType", "image/png"}});
        QObject ctx;
        std::optional<ImageLoad> result;
        cache.load(QUrl(m_standin.url(QStringLiteral("/img/huge.png"))), &ctx, [&result](const ImageLoad &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->ok());
        cache.setLimits(saved);
    }

    // Two views asking for one address share one request.
    void sameAddressIsFetchedOnce()
    {
        QObject ctx;
        int done = 0;
        const QUrl url(img(QStringLiteral("shared")));
        for (int i = 0; i < 3; ++i) NetworkImageCache::instance().load(url, &ctx, [&done](const ImageLoad &) { ++done; });
        QTRY_COMPARE(done, 3);
        QCOMPARE(m_standin.log(QStringLiteral("/img/shared.png")).size(), 1);
    }
};

DOVRIN_TEST_MAIN(TestRichContent)
#include "tst_rich_content.moc"
