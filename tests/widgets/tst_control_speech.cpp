// What a screen reader is told of the library's own controls: colour
// swatches in the user's language, a drop-down named by what it chooses
// with its choice as the value, a field's clear button, and a label that
// is an outcome of the user's action heard once per outcome, and a scroll
// area asked for a part it no longer has.
#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "support/accessibility_events.h"
#include "support/test_support.h"

#include "l10n/app_localizations.h"
#include "widgets/accessible.h"
#include "widgets/outlined_combo_box.h"
#include "widgets/themed_label.h"

namespace tst_control_speech {
enum class Control { dropDown, clearButton };

// A page's own scroll area class, as the pages derive theirs.
class PageArea : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;
};
} // namespace tst_control_speech

using namespace tst_control_speech;
Q_DECLARE_METATYPE(tst_control_speech::Control)

class TestControlSpeech : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    void colourNamedInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QRgb>("rgb");
        QTest::addColumn<QString>("name");
        QTest::newRow("en blue") << "en" << QRgb(0xFF1976D2) << "Blue";
        QTest::newRow("ru blue") << "ru" << QRgb(0xFF1976D2) << u"Синий"_qs;
        QTest::newRow("ru dark blue") << "ru" << QRgb(0xFF0A2A5A) << u"Тёмно-синий"_qs;
        QTest::newRow("ja light green") << "ja" << QRgb(0xFFA5D6A7) << u"明るい緑"_qs;
        QTest::newRow("zh_CN grey") << "zh_CN" << QRgb(0xFF808080) << u"灰色"_qs;
        QTest::newRow("zh_TW light green") << "zh_TW" << QRgb(0xFFA5D6A7) << u"淺綠色"_qs;
        QTest::newRow("ko pale red is pink") << "ko" << QRgb(0xFFFFB3B3) << u"분홍색"_qs;
        QTest::newRow("vi dark blue") << "vi" << QRgb(0xFF0A2A5A) << u"Xanh dương đậm"_qs;
        QTest::newRow("id white") << "id" << QRgb(0xFFFFFFFF) << "Putih";
    }
    void colourNamedInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QRgb, rgb);
        QFETCH(QString, name);
        AppLocalizations::loadForSetting(language);
        QCOMPARE(accessible::colorName(QColor::fromRgba(rgb)), name);
    }

    void controlNamedByWhatItDoes_data()
    {
        QTest::addColumn<Control>("control");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // Named by its caption, not by the choice it shows.
        QTest::newRow("drop-down") << Control::dropDown << "en" << "Priority" << "Low";
        QTest::newRow("clear button, en") << Control::clearButton << "en" << "Clear" << QString();
        QTest::newRow("clear button, ru") << Control::clearButton << "ru" << u"Очистить"_qs << QString();
    }
    void controlNamedByWhatItDoes()
    {
        QFETCH(Control, control);
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QString, value);
        AppLocalizations::loadForSetting(language);
        testsupport::AccessibilityEvents on;
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        QAccessibleInterface *node = nullptr;
        switch (control) {
        case Control::dropDown: {
            auto *box = new OutlinedComboBox(QStringLiteral("Priority"));
            box->addItem(QStringLiteral("Low"));
            box->addItem(QStringLiteral("High"));
            layout->addWidget(box);
            node = QAccessible::queryAccessibleInterface(box);
            QCOMPARE(node->role(), QAccessible::ComboBox);
            break;
        }
        case Control::clearButton: {
            auto *field = new QLineEdit;
            field->setAccessibleName(QStringLiteral("Gift card code"));
            accessible::setClearButton(field);
            field->setText(QStringLiteral("GIFT-1"));
            layout->addWidget(field);
            const QList<QToolButton *> buttons = field->findChildren<QToolButton *>();
            QCOMPARE(buttons.size(), 1);
            node = QAccessible::queryAccessibleInterface(buttons.first());
            break;
        }
        }
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(node);
        QCOMPARE(node->text(QAccessible::Name), name);
        QCOMPARE(node->text(QAccessible::Value), value);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
    }

    // An announced label is heard when it shows and when its text changes
    // on screen; the same text set again, or a plain label, says nothing.
    void announcedLabelHeardOncePerOutcome()
    {
        testsupport::AccessibilityEvents events;
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *box = new QWidget;
        auto *boxLayout = new QVBoxLayout(box);
        auto *outcome = new ThemedLabel(QString(), [](const TextTheme &t) { return t.bodySmall; });
        outcome->setAnnounced();
        auto *plain = new ThemedLabel(QString(), [](const TextTheme &t) { return t.bodySmall; });
        boxLayout->addWidget(outcome);
        boxLayout->addWidget(plain);
        layout->addWidget(box);
        box->hide();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        outcome->setMessage(QStringLiteral("Order to be paid"));
        plain->setText(QStringLiteral("Scan the code to pay"));
        QCOMPARE(events.shownMessages(), QStringList());
        box->show();
        QCOMPARE(events.shownMessages(), QStringList{QStringLiteral("Order to be paid")});
        outcome->setMessage(QStringLiteral("Order to be paid"));
        QCOMPARE(events.shownMessages().size(), 1);
        outcome->setMessage(QStringLiteral("Order canceled"));
        QCOMPARE(events.shownMessages().last(), QStringLiteral("Order canceled"));
        QCOMPARE(events.shownMessages().size(), 2);
        box->hide();
        box->show();
        QCOMPARE(events.shownMessages(), (QStringList{QStringLiteral("Order to be paid"), QStringLiteral("Order canceled"),
                                                      QStringLiteral("Order canceled")}));
    }

    // A screen reader counts a scroll area's parts (the view and the
    // holder of its scroll bar), and asks for them one by one; the bar
    // may go in between, as a page's content shrinks. Asked for an index
    // past what the area now holds, it answers none.
    void scrollAreaAskedPastItsPartsAnswersNone_data()
    {
        QTest::addColumn<bool>("derived");
        QTest::addColumn<bool>("barGoes");
        QTest::newRow("as it stands") << false << false;
        QTest::newRow("the bar gone since counted") << false << true;
        QTest::newRow("a page's own area, the bar gone") << true << true;
    }
    void scrollAreaAskedPastItsPartsAnswersNone()
    {
        QFETCH(bool, derived);
        QFETCH(bool, barGoes);
        QWidget page;
        page.resize(200, 200);
        auto *layout = new QVBoxLayout(&page);
        QScrollArea *area = derived ? new PageArea : new QScrollArea;
        auto *content = new QWidget;
        content->setFixedSize(150, 1000);
        area->setWidget(content);
        layout->addWidget(area);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->isVisible(), testsupport::kWaitLimitMs);

        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(area);
        QVERIFY(node);
        const int counted = node->childCount();
        QCOMPARE(counted, 2);
        QAccessibleInterface *view = node->child(0);
        QVERIFY(view);
        QCOMPARE(view->object(), area->viewport());
        QCOMPARE(node->indexOfChild(view), 0);
        if (barGoes) {
            content->setFixedSize(150, 50);
            QTRY_VERIFY_WITH_TIMEOUT(!area->verticalScrollBar()->isVisible(), testsupport::kWaitLimitMs);
            QCOMPARE(node->childCount(), 1);
        }
        for (int index = node->childCount(); index <= counted + 4; ++index)
            QVERIFY2(!node->child(index), qPrintable(QString::number(index)));
    }

    // An item view keeps the rows Qt's own interface gives it.
    void itemViewKeepsItsRows()
    {
        QStringListModel model({QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")});
        QListView list;
        list.setModel(&model);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&list);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::List);
        QVERIFY(node->tableInterface());
        QCOMPARE(node->tableInterface()->rowCount(), 3);
    }
};

DOVRIN_TEST_MAIN(TestControlSpeech)
#include "tst_control_speech.moc"
