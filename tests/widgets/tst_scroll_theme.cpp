#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/buttons.h"
#include "widgets/scroll_behavior.h"
#include "widgets/scroll_helpers.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QSignalSpy>

class TestScrollTheme : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ManualTimeScope> m_time;
    std::unique_ptr<QWidget> m_window;
    QListWidget *m_list = nullptr;
    ScrollToEndBox *m_box = nullptr;
    int m_cancelled = 0;

    void makeBox(int rows)
    {
        m_window = std::make_unique<QWidget>();
        m_list = new QListWidget;
        for (int i = 0; i < rows; ++i) m_list->addItem(QStringLiteral("line %1").arg(i));
        m_box = new ScrollToEndBox(new CommonScrollBar(m_list), [this] { ++m_cancelled; }, m_window.get());
        m_box->resize(200, 120);
        m_window->show();
        QCoreApplication::processEvents();
    }
    QList<int> items(int n)
    {
        QList<int> v;
        for (int i = 0; i < n; ++i) v.append(i);
        return v;
    }
    void frame()
    {
        QCoreApplication::processEvents();
        m_time->source.advance(400);
        QCoreApplication::processEvents();
    }
    QScrollBar *bar() { return m_list->verticalScrollBar(); }

private Q_SLOTS:
    void init()
    {
        m_time = std::make_unique<ManualTimeScope>();
        m_cancelled = 0;
    }
    void cleanup()
    {
        m_window.reset();
        m_time.reset();
    }

    void thinBar()
    {
        makeBox(50);
        QCOMPARE(bar()->sizeHint().width(), scrollsize::kThickness);
        QVERIFY(qobject_cast<ThinScrollBar *>(bar()));
    }

    void firstBuildWithFollowDoesNotScroll()
    {
        makeBox(50);
        m_box->rebuild(items(50), true);
        frame();
        QCOMPARE(bar()->value(), 0);
        // Equal items in the same order: still nothing.
        m_box->rebuild(items(50), true);
        frame();
        QCOMPARE(bar()->value(), 0);
        // One more item: follows to the end.
        m_list->addItem(QStringLiteral("new"));
        m_box->rebuild(items(51), true);
        frame();
        QCOMPARE(bar()->value(), bar()->maximum());
    }

    void turningFollowOnScrollsWithoutCancelling()
    {
        makeBox(50);
        m_box->rebuild(items(50), false);
        m_box->rebuild(items(50), true);
        QVERIFY(m_box->isFastToEnd());
        QCoreApplication::processEvents();
        m_time->source.advance(100);
        // A user scroll during that scroll does not cancel following.
        m_box->userScrolled();
        QCOMPARE(m_cancelled, 0);
        frame();
        QVERIFY(!m_box->isFastToEnd());
        QCOMPARE(bar()->value(), bar()->maximum());
        m_box->userScrolled();
        QCOMPARE(m_cancelled, 1);
    }

    void atTheEndAlreadyDoesNotAnimate()
    {
        makeBox(3); // nothing to scroll
        m_box->rebuild(items(3), false);
        m_box->rebuild(items(3), true);
        QCoreApplication::processEvents();
        QVERIFY(!m_box->isScrolling());
        QVERIFY(!m_box->isFastToEnd());
    }

    void followOffIgnoresNewItems()
    {
        makeBox(50);
        m_box->rebuild(items(50), false);
        m_list->addItem(QStringLiteral("new"));
        m_box->rebuild(items(51), false);
        frame();
        QCOMPARE(bar()->value(), 0);
    }

    void themeOverrideCoversSubtree()
    {
        QWidget root;
        auto *branch = new QWidget(&root);
        auto *leaf = new QLabel(branch);
        auto *sibling = new QLabel(&root);
        const ThemeData dark = ThemeData::fromSeed(0xFF795548, color::SchemeVariant::tonalSpot, true);
        Theme::setOverride(branch, dark);
        QCOMPARE(Theme::colors(leaf), dark.colors);
        QCOMPARE(Theme::colors(branch), dark.colors);
        QCOMPARE(Theme::colors(sibling), Theme::application().colors);
        QCOMPARE(leaf->palette().color(QPalette::WindowText), dark.colors.onSurface);
        Theme::clearOverride(branch);
        QCOMPARE(Theme::colors(leaf), Theme::application().colors);
    }

    void textScale_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("ap16");
        QTest::newRow("1.0") << 1.0 << 16.0;
        QTest::newRow("1.4") << 1.4 << 19.2;
        QTest::newRow("clamped above") << 2.0 << 19.2;
        QTest::newRow("clamped below") << 0.5 << 14.4;
    }
    void textScale()
    {
        QFETCH(double, factor);
        QFETCH(double, ap16);
        Theme::setTextScale(factor);
        QVERIFY(std::abs(ap(16) - ap16) < 1e-9);
        Theme::setTextScale(1.0);
    }

    // Pages restyle on every change; the same theme or scale again (the
    // user's usual theme at start-up is the one pages were built in) is none.
    void restyleOnlyOnChange()
    {
        QSignalSpy changes(&Theme::instance(), &Theme::changed);
        const ThemeData built = Theme::application();
        Theme::setApplication(built);
        Theme::setTextScale(Theme::textScale());
        QCOMPARE(changes.size(), 0);
        // The palette is the theme's all the same.
        QCOMPARE(QApplication::palette().color(QPalette::Window), built.colors.surface);

        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, true));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::application().colors.surface);
        Theme::setApplication(built);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(QApplication::palette().color(QPalette::Window), built.colors.surface);
    }

    // A button keeps the width of its text: another text or text scale is
    // measured again.
    void buttonSizeFollowsTextAndScale()
    {
        MaterialButton button(QStringLiteral("Go"));
        const int shortWidth = button.sizeHint().width();
        button.setText(QStringLiteral("Go somewhere much farther away"));
        const int longWidth = button.sizeHint().width();
        QVERIFY(longWidth > shortWidth);
        Theme::setTextScale(1.4);
        QVERIFY(button.sizeHint().width() > longWidth);
        Theme::setTextScale(1.0);
        QCOMPARE(button.sizeHint().width(), longWidth);
    }

    // A page's scroll area: Tab passes through it to what it holds, both
    // ways; holding only text, it keeps the focus, shows a ring and
    // scrolls with the keys.
    void scrollAreaAndKeyboard_data()
    {
        QTest::addColumn<bool>("holdsControls");
        QTest::addRow("controls inside") << true;
        QTest::addRow("text only") << false;
    }
    void scrollAreaAndKeyboard()
    {
        QFETCH(bool, holdsControls);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new MaterialButton(QStringLiteral("Before"), MaterialButton::Kind::text);
        auto *area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        scrollsWithKeyboard(area);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        MaterialButton *first = nullptr;
        if (holdsControls) inner->addWidget(first = new MaterialButton(QStringLiteral("Inside"), MaterialButton::Kind::text));
        auto *text = new QLabel(QStringLiteral("Line\n").repeated(80));
        inner->addWidget(text);
        area->setWidget(content);
        auto *after = new MaterialButton(QStringLiteral("After"), MaterialButton::Kind::text);
        column->addWidget(before);
        column->addWidget(area);
        column->addWidget(after);
        window.resize(300, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto ring = [area] {
            for (QWidget *child : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (child->testAttribute(Qt::WA_TransparentForMouseEvents) && child->isVisible()) return true;
            return false;
        };

        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget *entered = QApplication::focusWidget();
        if (holdsControls) {
            QCOMPARE(entered, first);
            QCOMPARE(passesFocusOn(area), true);
            QVERIFY(!ring());
        } else {
            QCOMPARE(entered, area);
            QCOMPARE(passesFocusOn(area), false);
            QVERIFY(ring());
            QTest::keyClick(area, Qt::Key_PageDown);
            QVERIFY(area->verticalScrollBar()->value() > 0);
        }
        QTest::keyClick(entered, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QVERIFY(!ring());
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), entered);
        QTest::keyClick(entered, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), before);
    }

    void textStyleHelpers()
    {
        const TextStyle s = Theme::application().text.bodyMedium;
        QCOMPARE(s.toBold().weight, 700);
        QVERIFY(!s.toLight().color.isValid());
        QCOMPARE(s.withColor(Qt::red).toLight().color.alpha(), 204);
    }
};

DOVRIN_TEST_MAIN(TestScrollTheme)
#include "tst_scroll_theme.moc"
