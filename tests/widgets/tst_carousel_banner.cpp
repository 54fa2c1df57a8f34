/*
 * Drives a CarouselBanner on a hand-moved clock and with a fake link opener, so that slide
 * changes, key presses, taps and image loads can be checked without real waiting or a real
 * browser. Each test places a banner in a fresh window, moves time with advance() and reads the
 * banner's state, signals or pixels. The clock has to exist before the banner and outlive it;
 * init() and cleanup() keep that order.
 */
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QVBoxLayout>

#include "common/safe_url.h"
#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/carousel_banner.h"

namespace {

// Slides differ only in their image name, counted from 0, and share one link. An image that cannot
// load still leaves a slide that counts, changes and opens its link.
QList<Carousel> bannerSlides(int n, const QString &link = QStringLiteral("https://example.com/promo"))
{
    QList<Carousel> out;
    for (int i = 0; i < n; ++i) {
        Carousel c;
        c.carouselimages = QStringLiteral("file:///slide%1.png").arg(i); // never loads
        c.carouseladdress = link;
        out << c;
    }
    return out;
}

} // namespace

class TestCarouselBanner : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualTimeScope> m_time;
    // Declared after m_time and so destroyed before it, the same order that cleanup() follows by
    // hand.
    std::unique_ptr<QWidget> m_window;
    // Records each URL handed to the opener, even when the opener then answers false.
    QList<QUrl> m_opened;
    bool m_openerAnswer = true;

    // Needs the window and layout from init(). The window owns the banner, so the returned pointer
    // is valid until cleanup(). The final advance(0) lets layout and due timers run before the
    // test looks.
    CarouselBanner *place(const QList<Carousel> &slides, int windowWidth)
    {
        m_window->resize(windowWidth, 300);
        auto *banner = new CarouselBanner(slides, m_window.get());
        m_window->layout()->addWidget(banner);
        m_window->show();
        advance(0);
        return banner;
    }
    void advance(qint64 ms)
    {
        // Timers fire first, then the events they posted are handled, so the caller sees the
        // finished result of the step.
        m_time->source.advance(ms);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init()
    {
        // Runs before every test and every data row. The clock comes first so that a banner made
        // later takes its timers from it.
        m_time = std::make_unique<ManualTimeScope>();
        m_window = std::make_unique<QWidget>();
        new QVBoxLayout(m_window.get());
        m_opened.clear();
        m_openerAnswer = true;
        setOutsideUrlOpener([this](const QUrl &u) {
            m_opened << u;
            return m_openerAnswer;
        });
    }
    void cleanup()
    {
        // The window goes while the manual clock still exists, and events left by its destruction
        // run before the clock is dropped. Clearing the opener matters because it captures this
        // object.
        m_window.reset();
        QCoreApplication::processEvents();
        m_time.reset();
        setOutsideUrlOpener({});
    }

    void heightFollowsTheWindow_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("height");
        QTest::newRow("399 wide") << 399 << 130;
        // The step from 130 to 180 lies at a window width of exactly 400. It is the window's width
        // that counts: layout margins make the banner itself narrower than that.
        QTest::newRow("400 wide") << 400 << 180;
        QTest::newRow("1200 wide") << 1200 << 180;
    }
    void heightFollowsTheWindow()
    {
        QFETCH(int, window);
        QFETCH(int, height);
        QCOMPARE(CarouselBanner::bannerHeight(window), height);
        CarouselBanner *banner = place(bannerSlides(2), window);
        QCOMPARE(banner->slideBox().height(), double(height));
    }

    // The slide's shadow lies inside the banner, under the slide: darker
    // there than in the corner the shadow does not reach.
    void shadowIsNotCut()
    {
        CarouselBanner *banner = place(bannerSlides(1), 800);
        const QImage shot = banner->grab().toImage();
        const QRectF box = banner->slideBox();
        const QColor corner = shot.pixelColor(0, 0);
        // Two pixels below the middle of the slide's lower edge, where a shadow that was cut off
        // would leave plain background.
        const QColor under = shot.pixelColor(int(box.center().x()), int(box.bottom()) + 2);
        QVERIFY2(under.lightness() < corner.lightness(),
                 qPrintable(QStringLiteral("%1 vs %2").arg(under.name(), corner.name())));
    }

    void oneSlideNeitherPlaysNorWraps()
    {
        CarouselBanner *banner = place(bannerSlides(1), 800);
        QVERIFY(!banner->hasDots());
        QVERIFY(!banner->isAutoPlaying());
        // Time for five changes at four seconds each; none may happen, and next() has nowhere to
        // go from the only slide.
        advance(20'000);
        banner->next();
        QCOMPARE(banner->currentIndex(), 0);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(m_window.get());
    }

    void threeSlidesChangeEveryFourSecondsAndWrap()
    {
        CarouselBanner *banner = place(bannerSlides(3), 399);
        QCOMPARE(banner->slideBox().height(), 130.0);
        QVERIFY(banner->hasDots());
        QVERIFY(banner->isAutoPlaying());
        // Attached after place(), so it counts only the changes caused by the steps below.
        QSignalSpy changed(banner, &CarouselBanner::currentChanged);
        // One millisecond short of the interval, so the next single step proves the change comes
        // at exactly 4000 ms.
        advance(3999);
        QCOMPARE(banner->currentIndex(), 0);
        advance(1);
        QCOMPARE(banner->currentIndex(), 1);
        advance(4000);
        QCOMPARE(banner->currentIndex(), 2);
        advance(4000);
        QCOMPARE(banner->currentIndex(), 0);
        QCOMPARE(changed.count(), 3);
        // A hidden banner stops playing.
        m_window->hide();
        // If it still played, 10 s would bring two changes and end at slide 2. A multiple of 12 s
        // would wrap back to 0 and prove nothing.
        advance(10'000);
        QCOMPARE(banner->currentIndex(), 0);
    }

    void keyboardMovesAndOpens()
    {
        CarouselBanner *banner = place(bannerSlides(3), 800);
        banner->setFocus();
        // Going left from slide 0 wraps to the last one, index 2.
        QTest::keyClick(banner, Qt::Key_Left);
        QCOMPARE(banner->currentIndex(), 2);
        QTest::keyClick(banner, Qt::Key_Return);
        QCOMPARE(m_opened.size(), 1);
    }

    void taps_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opener");
        QTest::addColumn<int>("opened");
        QTest::addColumn<bool>("refused");
        QTest::newRow("web link opens") << "https://example.com/promo" << true << 1 << false;
        QTest::newRow("empty link does nothing") << "" << true << 0 << false;
        // The opener is asked once and says no, so there is both a recorded URL and a refusal. The
        // script link below is refused before the opener is asked: a refusal but no record. An
        // empty link causes neither.
        QTest::newRow("desktop refuses") << "https://example.com/promo" << false << 1 << true;
        QTest::newRow("javascript is never handed on") << "javascript:alert(1)" << true << 0 << true;
    }
    void taps()
    {
        QFETCH(QString, link);
        QFETCH(bool, opener);
        QFETCH(int, opened);
        QFETCH(bool, refused);
        m_openerAnswer = opener;
        CarouselBanner *banner = place(bannerSlides(2, link), 800);
        QSignalSpy refusals(banner, &CarouselBanner::linkRefused);
        QTest::mouseClick(banner, Qt::LeftButton, {}, banner->rect().center());
        QCOMPARE(m_opened.size(), opened);
        QCOMPARE(refusals.count(), refused ? 1 : 0);
        if (refused) QCOMPARE(refusals.first().first().toString(), QStringLiteral("Unable to open link"));
    }

    // While the picture in view loads, the indicator in its place turns;
    // once the load has ended (here with a failure) nothing is left ticking.
    void loadingIndicatorTurnsUntilTheLoadEnds()
    {
        // A server that holds every request until told to answer.
        QTcpServer server;
        // Without a port argument the system picks a free one, which serverPort() then supplies
        // for the slide's URL.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The sockets belong to the server and may be gone by the time they are answered, hence
        // the guarded pointers and the check before refuse().
        QList<QPointer<QTcpSocket>> held;
        bool answer = false;
        auto refuse = [](QTcpSocket *socket) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        };
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                if (answer) refuse(socket);
                else held << socket;
            }
        });
        Carousel slide;
        slide.carouselimages = QStringLiteral("http://127.0.0.1:%1/slide.png").arg(server.serverPort());
        CarouselBanner *banner = place({slide}, 800);
        // Network traffic runs in real time, so this waits on the real event loop, while the
        // indicator moves only with advance().
        QTRY_VERIFY(!held.isEmpty());
        QCOMPARE(banner->imageState(0), CarouselBanner::ImageState::loading);
        const QImage before = banner->grab().toImage();
        advance(250);
        QCOMPARE(banner->imageState(0), CarouselBanner::ImageState::loading);
        QVERIFY(banner->grab().toImage() != before);

        // Set before the held sockets are answered, so that a connection arriving in the meantime
        // is refused as well instead of being held for good.
        answer = true;
        for (const QPointer<QTcpSocket> &socket : std::as_const(held))
            if (socket) refuse(socket);
        QTRY_COMPARE(banner->imageState(0), CarouselBanner::ImageState::failed);
        // A single slide has no auto-play timer, so anything still pending here would be the
        // loading indicator's.
        QCOMPARE(m_time->source.pendingCount(), 0);
    }

    void unloadableImageShowsTheFailureBox()
    {
        CarouselBanner *banner = place(bannerSlides(2), 800);
        // Waits for the load to fail, so that the shot is not taken while the slide is still
        // loading.
        QTRY_COMPARE(banner->imageState(0), CarouselBanner::ImageState::failed);
        testsupport::keepShot(*banner, QStringLiteral("carousel_failed"));
    }
};

DOVRIN_TEST_MAIN(TestCarouselBanner)
#include "tst_carousel_banner.moc"
