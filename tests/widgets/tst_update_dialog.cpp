// The dialog that offers a newer release: its header, its answers, its
// size limits at wide and narrow windows, its colours in light and dark.
#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/async.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "support/test_support.h"
#include "support/theme_support.h"
#include "widgets/buttons.h"
#include "widgets/overlay.h"
#include "widgets/theme.h"
#include "widgets/update_dialog.h"

namespace tst_update_dialog {

QString notes(int lines)
{
    QStringList out;
    for (int i = 1; i <= lines; ++i) out << QStringLiteral("- Change number %1 of this release").arg(i);
    return out.join(QLatin1Char('\n'));
}

} // namespace tst_update_dialog

using namespace tst_update_dialog;

class TestUpdateDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ManualTimeScope> m_time;

    UpdateDialog *open(const QSize &window, const QString &body, const QString &version = QStringLiteral("2.4.0"))
    {
        m_window->resize(window);
        showUpdateDialog(m_window.get(), body, QStringLiteral("Linux"), version);
        return shown();
    }
    UpdateDialog *shown()
    {
        // The opening transition to its end, and the layout settled.
        m_time->source.advance(1000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        OverlayRoute *route = OverlayHost::of(m_window.get())->topRoute();
        return route ? qobject_cast<UpdateDialog *>(route->content()) : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }
    void init()
    {
        m_time = std::make_unique<ManualTimeScope>();
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_window->resize(1280, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        testsupport::turnLoop();
        m_time.reset();
        testsupport::setLiveTheme(false);
    }

    // The header names what is offered: the update icon beside the bold
    // title, the version and the platform under it, on the primary
    // container colour; the notes below; the download action carries its
    // icon (it needs the room for it).
    void headerNamesTheRelease()
    {
        UpdateDialog *dialog = open(QSize(1280, 800), QStringLiteral("Faster start-up."), QStringLiteral("2.4.0"));
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Discover the new version"));
        QVERIFY(dialog->titleLabel()->font().weight() >= QFont::Bold);
        QCOMPARE(dialog->versionLabel()->text(), QStringLiteral("2.4.0 (Linux)"));
        QVERIFY(dialog->versionLabel()->geometry().top() > dialog->titleLabel()->geometry().bottom());
        QCOMPARE(dialog->bodyLabel()->text(), QStringLiteral("Faster start-up."));
        QVERIFY(dialog->bodyArea()->mapTo(dialog, QPoint()).y() > dialog->header()->geometry().bottom());
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->downloadButton()->text(), QStringLiteral("Go to download"));
        MaterialButton withoutIcon(dialog->downloadButton()->text(), MaterialButton::Kind::filled);
        QVERIFY(dialog->downloadButton()->sizeHint().width() > withoutIcon.sizeHint().width());
        // The header band, left of the icon, in the primary container
        // colour; the surface below in the dialog's.
        const QImage drawn = dialog->grab().toImage();
        const QPoint band(6, dialog->header()->height() / 2);
        QCOMPARE(QColor(drawn.pixel(band)), Theme::colors(dialog).primaryContainer);
        const QPoint surface(6, dialog->header()->geometry().bottom() + 8);
        QCOMPARE(QColor(drawn.pixel(surface)), Theme::colors(dialog).surfaceContainerHigh);
        // Rounded: the very corner is not the dialog's.
        QVERIFY(QColor(drawn.pixel(0, 0)) != Theme::colors(dialog).primaryContainer);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::newRow("go to download") << "download" << std::optional<bool>(true);
        QTest::newRow("cancel") << "cancel" << std::optional<bool>(false);
        QTest::newRow("a tap outside") << "outside" << std::optional<bool>();
    }
    void answers()
    {
        QFETCH(QString, pressed);
        QFETCH(std::optional<bool>, answer);
        m_window->resize(1280, 800);
        auto result = std::make_shared<std::optional<std::optional<bool>>>();
        QCoro::connect(askUpdate(m_window.get(), QStringLiteral("Notes"), QStringLiteral("Linux"), QStringLiteral("2.4.0")),
                       m_window.get(), [result](std::optional<bool> value) { *result = value; });
        UpdateDialog *dialog = shown();
        QVERIFY(dialog);
        if (pressed == "download") QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        else if (pressed == "cancel") QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else QTest::mouseClick(OverlayHost::of(m_window.get())->topRoute(), Qt::LeftButton, {}, QPoint(5, m_window->height() - 5));
        m_time->source.advance(1000);
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, answer);
    }

    // At most 500 wide and never past the window; between 200 and 400
    // high; the notes scroll within 200. In light and dark (the pictures
    // kept with DOVRIN_SHOT_DIR show both).
    void keepsItsSizeLimits_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide, one line of notes") << QSize(1280, 800) << 1 << 500 << false << false;
        QTest::newRow("wide, long notes, dark") << QSize(1280, 800) << 40 << 500 << true << true;
        QTest::newRow("narrow, one line of notes, dark") << QSize(380, 760) << 1 << 340 << false << true;
        QTest::newRow("narrow, long notes") << QSize(380, 760) << 40 << 340 << true << false;
    }
    void keepsItsSizeLimits()
    {
        QFETCH(QSize, window);
        QFETCH(int, lines);
        QFETCH(int, width);
        QFETCH(bool, scrolls);
        QFETCH(bool, dark);
        testsupport::setLiveTheme(dark);
        UpdateDialog *dialog = open(window, notes(lines));
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), width);
        QVERIFY2(dialog->height() >= updatedialog::kMinHeight && dialog->height() <= updatedialog::kMaxHeight,
                 qPrintable(QString::number(dialog->height())));
        // A line of notes in a wide window needs less than the least height.
        if (lines == 1 && width == 500) QCOMPARE(dialog->height(), updatedialog::kMinHeight);
        QVERIFY(dialog->bodyArea()->height() <= updatedialog::kBodyMaxHeight);
        QCOMPARE(dialog->bodyArea()->verticalScrollBar()->maximum() > 0, scrolls);
        // Everything inside, nothing cut.
        const QRect inside = dialog->rect();
        for (QWidget *w : {static_cast<QWidget *>(dialog->header()), static_cast<QWidget *>(dialog->bodyArea()),
                           static_cast<QWidget *>(dialog->cancelButton()), static_cast<QWidget *>(dialog->downloadButton())})
            QVERIFY2(inside.contains(QRect(w->mapTo(dialog, QPoint()), w->size())), w->metaObject()->className());
        QVERIFY(dialog->downloadButton()->mapTo(dialog, QPoint()).y() > dialog->bodyArea()->mapTo(dialog, QPoint()).y());
        DOVRIN_VERIFY_UNCUT(dialog);
        DOVRIN_VERIFY_READABLE(dialog);
        testsupport::keepShot(*m_window, QStringLiteral("update-dialog-%1-%2-%3")
                                             .arg(window.width())
                                             .arg(lines)
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }

    // Light and dark, also after a live switch; the header's texts read on
    // its colour.
    void followsTheTheme()
    {
        DOVRIN_VERIFY_FOLLOWS_THEME([] {
            auto *dialog = new UpdateDialog(notes(3), QStringLiteral("Linux"), QStringLiteral("2.4.0"));
            dialog->resize(500, 300);
            return dialog;
        });
    }
};

DOVRIN_TEST_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"
