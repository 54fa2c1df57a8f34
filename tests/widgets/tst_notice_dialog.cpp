#include <QAbstractButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../common/panel/standin_process.h"
#include "common/common_print.h"
#include "common/network_image_cache.h"
#include "common/safe_url.h"
#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/notice_dialog.h"
#include "widgets/rich_content.h"
#include "widgets/theme.h"

namespace {

QString noticeArticle(const StandinProcess &standin)
{
    return QStringLiteral(
               "## Service update for December\n\n"
               "From **Monday** the nodes in *Tokyo* move to new hardware. Read the "
               "[status page](https://status.example.com) for the timetable.\n\n"
               "- Faster routes for streaming\n- A new relay in Frankfurt\n- `sg-2` retires\n\n"
               "| Region | Old | New |\n|---|---|---|\n| Tokyo | 1 Gbps | 10 Gbps |\n| Singapore | 1 Gbps | 2 Gbps |\n\n"
               "> Keep the app updated to get the new nodes.\n\n"
               "![New network map](%1)\n\n![Broken picture](%2)\n\n### Questions\n\n"
               "1. Open a ticket\n2. Or write to support@example.com\n")
        .arg(standin.url(QStringLiteral("/img/map.png?w=520&h=160")), standin.url(QStringLiteral("/missing.png")));
}

} // namespace

class TestNoticeDialog : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    QTemporaryDir m_cacheDir;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ManualTimeScope> m_time;

    // Three steps of 500 ms, 1500 ms in all. Events run after each step, so a timer started by one
    // step's events can still expire in the next.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            m_time->source.advance(500);
            QCoreApplication::processEvents();
        }
    }
    // Returns null when no route is open or its content is no NoticeDialog, so callers verify the
    // pointer before using it.
    NoticeDialog *openNotice(const QString &content)
    {
        showNoticeDialog(m_window.get(), QStringLiteral("Service notice"), content);
        settle();
        OverlayRoute *route = OverlayHost::of(m_window.get())->topRoute();
        return route ? qobject_cast<NoticeDialog *>(route->content()) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_standin.start());
        // Set before the first dialog opens, so pictures are not kept in a directory that outlives
        // the run.
        NetworkImageCache::instance().setDiskDirectory(m_cacheDir.path());
    }
    void init()
    {
        // The manual clock comes before the window, so the window and all that is opened in it
        // start under it; cleanup() takes them down in the reverse order.
        m_time = std::make_unique<ManualTimeScope>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 800);
        m_window->show();
    }
    void cleanup()
    {
        m_window.reset();
        QCoreApplication::processEvents();
        m_time.reset();
        // The theme is shared by the whole application and screenshots() changes it, so the light
        // one is put back for the next test.
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false));
    }

    void boxFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("natural");
        QTest::addColumn<QSize>("box");
        // 80 % of 1200 is 960, held to 800; 80 % of 800 is 640, which also cuts the natural height
        // of 2000. In the last row 200 is below 640 and stays.
        QTest::newRow("wide window: 800 at most") << QSize(1200, 800) << 2000 << QSize(800, 640);
        QTest::newRow("600 wide: 80 %") << QSize(600, 500) << 2000 << QSize(480, 400);
        QTest::newRow("short notice keeps its height") << QSize(1200, 800) << 200 << QSize(800, 200);
    }
    void boxFollowsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(int, natural);
        QFETCH(QSize, box);
        QCOMPARE(NoticeDialog::boxSize(window, natural), box);
    }

    void opensAsAnOverlayAndClosesWithItsButton()
    {
        NoticeDialog *dialog = openNotice(QStringLiteral("A plain sentence."));
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), 800);
        QVERIFY(dialog->height() < 640); // a short notice is not stretched
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        QVERIFY(dialog->body()->toPlainText().contains(QLatin1String("A plain sentence.")));
        // The close button floats over the body's lower right corner.
        const QRect close = dialog->closeButton()->geometry();
        // QRect::right() is the last column inside the rectangle, hence the extra 1: with a width
        // of 800 and right() at 789, the gap is 10 pixels.
        QCOMPARE(dialog->width() - close.right() - 1, noticedialog::kCloseInset);
        QCOMPARE(dialog->height() - close.bottom() - 1, noticedialog::kCloseInset);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        settle();
        QVERIFY(OverlayHost::of(m_window.get())->routes().isEmpty());
    }

    void refusedLinkLeavesTheDialogOpen()
    {
        QList<QUrl> opened;
        // Records the address instead of opening it, and returns true to report success. It refers
        // to a local list, as the printer below does, so both are replaced by empty functions
        // before the test ends.
        setOutsideUrlOpener([&opened](const QUrl &u) {
            opened << u;
            return true;
        });
        NoticeDialog *dialog = openNotice(QStringLiteral("[run](javascript:alert(1)) or [site](https://example.com)"));
        QVERIFY(dialog);
        QStringList logged;
        commonPrint().setPrinter([&logged](const QString &line) { logged << line; });
        QVERIFY(!dialog->body()->openLink(QUrl(QStringLiteral("javascript:alert(1)"))));
        QVERIFY(dialog->body()->openLink(QUrl(QStringLiteral("https://example.com"))));
        settle();
        commonPrint().setPrinter({});
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com"))});
        QCOMPARE(logged, QStringList{QStringLiteral("[APP] Unable to open link: javascript:alert(1)")});
        QCOMPARE(OverlayHost::of(m_window.get())->routes().size(), 1);
        QCOMPARE(OverlayHost::of(m_window.get())->topRoute()->content(), dialog);
        setOutsideUrlOpener({});
    }

    // A notice longer than the window gets the whole 80 % of its height
    // (it was held to the height its body's scroll area asks for, a few
    // lines), and scrolls inside it.
    void longNoticeTakesItsHeight_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("box");
        QTest::newRow("wide") << QSize(1200, 800) << QSize(800, 640);
        QTest::newRow("narrow") << QSize(600, 700) << QSize(480, 560);
    }
    void longNoticeTakesItsHeight()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, box);
        m_window->resize(window);
        NoticeDialog *dialog = openNotice(noticeArticle(m_standin));
        QVERIFY(dialog);
        // Pictures change the height of the article as they arrive, so the size is compared once
        // none is pending.
        QTRY_COMPARE(dialog->body()->pendingImages(), 0);
        settle();
        QCOMPARE(dialog->size(), box);
        // A maximum above 0 means the text is taller than the view, so the box was limited and the
        // rest is reached by scrolling.
        QVERIFY(dialog->body()->verticalScrollBar()->maximum() > 0);
    }

    // Looked at by hand: the article in light and dark.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, dark));
        // The window is a bare widget; filling it from the theme's palette gives the picture a
        // background that matches the dialog.
        m_window->setAutoFillBackground(true);
        m_window->setPalette(Theme::application().palette());
        NoticeDialog *dialog = openNotice(noticeArticle(m_standin));
        QVERIFY(dialog);
        RichContentView *body = dialog->body();
        QTRY_COMPARE(body->pendingImages(), 0);
        settle();
        QCOMPARE(body->imageState(0), RichContentView::ImageState::loaded);
        QCOMPARE(body->imageState(1), RichContentView::ImageState::failed);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        testsupport::keepShot(*m_window, QStringLiteral("notice_dialog_%1").arg(dark ? "dark" : "light"));
    }
};

DOVRIN_TEST_MAIN(TestNoticeDialog)
#include "tst_notice_dialog.moc"
