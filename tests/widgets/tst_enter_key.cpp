// A keyboard user tries Enter first: every control that Space presses takes
// Return and the keypad's Enter too, and refuses them when it refuses Space;
// in a text field of several lines Enter is a new line and presses nothing.
#include "support/test_support.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "widgets/accessible.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/commerce_ui.h"
#include "widgets/input_dialogs.h"
#include "widgets/list_item.h"

namespace {

// Builds the control under test; `pressed` counts what pressing it did.
using EnterControlMaker = std::function<QWidget *(int *pressed)>;

QWidget *countClicks(QAbstractButton *button, int *pressed)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [pressed] { ++*pressed; });
    return button;
}

// A checkable button that is one option of a choice, as a period card is.
class EnterChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    EnterChoiceButton()
    {
        accessible::setChoice(this);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {}
};

} // namespace

Q_DECLARE_METATYPE(EnterControlMaker)

class TestEnterKey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enterPressesWhatSpacePresses_data()
    {
        QTest::addColumn<EnterControlMaker>("make");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");

        const QList<std::pair<const char *, EnterControlMaker>> pressable{
            {"text button",
             [](int *n) { return countClicks(new MaterialButton(QStringLiteral("Buy"), MaterialButton::Kind::filled), n); }},
            {"icon button", [](int *n) { return countClicks(new IconButton(IconGlyph::refresh), n); }},
            {"busy button, idle",
             [](int *n) { return countClicks(new BusyButton(QStringLiteral("Pay now"), MaterialButton::Kind::filled), n); }},
            {"choice (period card)",
             [](int *n) {
                 auto *b = new EnterChoiceButton;
                 QObject::connect(b, &QAbstractButton::toggled, b, [n](bool on) { *n += on ? 1 : 0; });
                 return b;
             }},
            {"check box",
             [](int *n) {
                 return new CommonCheckBox(false, [n](bool on) { *n += on ? 1 : 0; });
             }},
            {"card",
             [](int *n) {
                 CommonCardOptions o;
                 o.onPressed = [n] { ++*n; };
                 return new CommonCard(nullptr, o);
             }},
            {"chip", [](int *n) { return new CommonChip(QStringLiteral("Sync"), [n] { ++*n; }); }},
            {"row",
             [](int *n) {
                 ListItemOptions o;
                 o.title = QStringLiteral("Orders");
                 o.onTap = [n] { ++*n; };
                 return new ListItem(o);
             }},
            {"tab of a strip",
             [](int *n) -> QWidget * {
                 auto *strip = new TabStrip({{IconGlyph::chart, QStringLiteral("All")},
                                             {IconGlyph::calendar, QStringLiteral("Periodic")}});
                 QObject::connect(strip, &TabStrip::currentChanged, strip, [n] { ++*n; });
                 // The second tab: pressing it changes the current one.
                 return strip->findChildren<QAbstractButton *>().value(1);
             }},
        };
        const QList<std::pair<const char *, Qt::Key>> keys{
            {"Space", Qt::Key_Space}, {"Return", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter}};
        for (const auto &[control, make] : pressable)
            for (const auto &[keyName, key] : keys)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(control), QLatin1String(keyName))))
                    << make << int(key) << 1;

        // Busy, it refuses every key alike and keeps the focus.
        const EnterControlMaker busy = [](int *n) {
            auto *b = new BusyButton(QStringLiteral("Pay now"), MaterialButton::Kind::filled);
            b->setBusy(true);
            return countClicks(b, n);
        };
        for (const auto &[keyName, key] : keys)
            QTest::newRow(qPrintable(QStringLiteral("busy button, %1").arg(QLatin1String(keyName))))
                << busy << int(key) << 0;
    }

    void enterPressesWhatSpacePresses()
    {
        QFETCH(EnterControlMaker, make);
        QFETCH(int, key);
        QFETCH(int, presses);
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;

        QWidget window;
        auto *col = new QVBoxLayout(&window);
        int pressed = 0;
        QWidget *control = make(&pressed);
        // A control that is a part of another (a strip's tab) goes in whole.
        QWidget *placed = control;
        while (placed->parentWidget()) placed = placed->parentWidget();
        col->addWidget(placed);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control);

        QTest::keyClick(control, Qt::Key(key), modifiers);
        QCOMPARE(pressed, presses);
        QCOMPARE(QApplication::focusWidget(), control);
    }

    // A modifier makes it another key (Ctrl+Enter sends a reply elsewhere),
    // and in a field of several lines Enter starts a new line; neither
    // presses the button that holds the field or sits beside it.
    void enterElsewherePressesNothing()
    {
        QWidget window;
        auto *col = new QVBoxLayout(&window);
        auto *send = new MaterialButton(QStringLiteral("Send"), MaterialButton::Kind::filled);
        int pressed = 0;
        countClicks(send, &pressed);
        auto *field = new TextField(QStringLiteral("Message"), QString(), 3);
        col->addWidget(field);
        col->addWidget(send);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        send->setFocus(Qt::TabFocusReason);
        QTest::keyClick(send, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(pressed, 0);

        field->editor()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field->editor(), QStringLiteral("one"));
        QTest::keyClick(field->editor(), Qt::Key_Return);
        QTest::keyClicks(field->editor(), QStringLiteral("two"));
        QCOMPARE(field->text(), QStringLiteral("one\ntwo"));
        QCOMPARE(pressed, 0);
    }
};

DOVRIN_TEST_MAIN(TestEnterKey)
#include "tst_enter_key.moc"
