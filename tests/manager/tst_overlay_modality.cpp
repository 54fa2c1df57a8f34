// A dialog or sheet over the window is modal for the keyboard and for
// assistive technology: Tab never leaves it, what lies behind can be neither
// focused nor pressed, and all of it comes back (with the focus) when it
// closes. The title bar above stays usable the whole time.
#include "support/test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "common/constants.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "manager/window_header.h"
#include "pages/payment_dialog.h"
#include "widgets/commerce_ui.h"
#include "widgets/input_dialogs.h"
#include "widgets/cards.h"
#include "widgets/layout_items.h"
#include "widgets/list_item.h"
#include "widgets/message_dialog.h"
#include "widgets/notice_dialog.h"
#include "widgets/overlay.h"
#include "widgets/popup.h"
#include "widgets/rich_content.h"
#include "widgets/sheets.h"

namespace {

// Builds a parentless form with three Tab stops: two fields, then Save. Save is added last, so
// stackedRoutes can pick it as the last push button of the sheet's content.
QWidget *modalityForm()
{
    auto *form = new QWidget;
    auto *col = new QVBoxLayout(form);
    auto *name = new QLineEdit;
    name->setAccessibleName(QStringLiteral("Name"));
    col->addWidget(name);
    col->addWidget(new QLineEdit(QStringLiteral("second")));
    col->addWidget(new QPushButton(QStringLiteral("Save")));
    form->setMinimumSize(300, 200);
    // Expanding in both directions lets the form take whatever room a sheet or a page offers,
    // while the minimum size above keeps it from collapsing in a dialog that sizes to its content.
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return form;
}

// Selects the call that opens the form in backgroundIsInertWhileOpen; the checks after that call
// are shared by the four kinds.
enum class Kind { dialog, sideSheet, bottomSheet, page };

// The dialogs and the popup menu of the library and the commerce pages.
enum class Opened { question, input, options, notice, cancelOrder, qrPayment, paymentConfirmation, popupMenu };

// Returns the first descendant of in whose text matches exactly, or null when there is none.
// Hidden buttons are searched too. Callers must check the result before comparing it with the
// focus widget.
QAbstractButton *buttonNamed(QWidget *in, const QString &text)
{
    for (auto *b : in->findChildren<QAbstractButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

} // namespace

// QTest columns and QFETCH carry values through Qt's meta-type system, so both enums are declared
// to it. The macro specialises a Qt template and therefore has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Opened)

class TestOverlayModality : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualTimeScope> m_time;

    // Brings an opening or closing to rest without real waiting: manual time jumps 1000 ms, then
    // two passes over the event queue let the second handle what the first one posted. Needs
    // m_time, so it can be called only between init() and cleanup().
    void settle()
    {
        m_time->source.advance(1000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }
    // QTest runs this before every data row, so no row inherits the time another one has advanced.
    void init() { m_time = std::make_unique<ManualTimeScope>(); }
    void cleanup()
    {
        // Events still queued are handled while the manual time source is in place; resetting it
        // first would let them run against a different one.
        QCoreApplication::processEvents();
        m_time.reset();
    }

    void backgroundIsInertWhileOpen_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("dialog") << Kind::dialog;
        QTest::newRow("side sheet") << Kind::sideSheet;
        QTest::newRow("bottom sheet") << Kind::bottomSheet;
        QTest::newRow("pushed page") << Kind::page;
    }

    void backgroundIsInertWhileOpen()
    {
        QFETCH(Kind, kind);
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        auto *start = new QPushButton(QStringLiteral("Start"));
        col->addWidget(start);
        col->addWidget(new QPushButton(QStringLiteral("Stop")));
        WindowHeaderContainer window(page);
        window.resize(900, 640);
        window.show();
        QApplication::setActiveWindow(&window);
        // QApplication::focusWidget() reports a widget only in the active window, so the focus
        // checks below mean nothing until activation has arrived. This also has to come before
        // setFocus().
        QVERIFY(QTest::qWaitForWindowActive(&window));
        start->setFocus();
        // Counts presses from both routes tried below, the accessibility action and the key, so a
        // single count of 0 covers them.
        QSignalSpy started(start, &QAbstractButton::clicked);

        switch (kind) {
        case Kind::dialog: showCommonDialog(page, modalityForm()); break;
        case Kind::sideSheet: showModalSideSheet(page, [] { return modalityForm(); }, 360, false); break;
        case Kind::bottomSheet: OverlayHost::of(page)->push(new BottomSheetRoute(modalityForm(), false)); break;
        case Kind::page: pushPage(page, modalityForm()); break;
        }
        settle();
        // The host is looked up from the window here and from the page when a route is pushed;
        // both lookups must reach the same host for the top route to be the one just opened.
        OverlayRoute *route = OverlayHost::of(&window)->topRoute();
        QVERIFY(route);

        // The content starts below the title bar, which shows and takes presses.
        const int header = int(kHeaderHeight);
        QVERIFY(route->content()->mapTo(&window, QPoint(0, 0)).y() >= header);
        HeaderButton *close = window.header()->closeButton();
        // childAt() gives the topmost visible child at a point, so an overlay lying across the
        // title bar would be returned in place of the button, even if the button were still
        // enabled.
        QCOMPARE(window.childAt(close->mapTo(&window, close->rect().center())), close);
        QVERIFY(close->isEnabled());

        // Behind: neither focusable nor pressable, over the keyboard or the bus.
        QAccessibleInterface *behind = QAccessible::queryAccessibleInterface(start);
        QVERIFY(behind->state().disabled);
        behind->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The key is sent straight to the button although it has no focus, which tests that the
        // button itself refuses it and not merely that focus is elsewhere.
        QTest::keyClick(start, Qt::Key_Space);
        QCOMPARE(started.count(), 0);

        // Tab and Backtab go round inside the overlay.
        for (int i = 0; i < 8; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QCOMPARE(OverlayRoute::of(focus), route);
            QTest::keyClick(focus, Qt::Key_Tab, i % 3 == 2 ? Qt::ShiftModifier : Qt::NoModifier);
        }
        // The loop checks the focus before each key, so where the eighth key landed still has to
        // be checked here.
        QCOMPARE(OverlayRoute::of(QApplication::focusWidget()), route);

        route->close();
        settle();
        QVERIFY(start->isEnabled());
        QCOMPARE(QApplication::focusWidget(), start);
        QVERIFY(!QAccessible::queryAccessibleInterface(start)->state().disabled);
    }

    // A dialog opens with the focus on its default control (a focus proxy)
    // or its first one, visibly, so the first key acts on it: not on the
    // dialog's invisible frame, where Space did nothing until Tab.
    void dialogOpensOnItsFirstControl_data()
    {
        QTest::addColumn<Opened>("opened");
        QTest::newRow("question: Cancel first") << Opened::question;
        QTest::newRow("input: its field") << Opened::input;
        QTest::newRow("options: the current option") << Opened::options;
        QTest::newRow("notice: its text to read") << Opened::notice;
        QTest::newRow("cancel-order question: Return first") << Opened::cancelOrder;
        QTest::newRow("QR payment: I have paid") << Opened::qrPayment;
        QTest::newRow("payment confirmation: I have paid") << Opened::paymentConfirmation;
        QTest::newRow("popup menu: its first entry") << Opened::popupMenu;
    }
    // Two switches over the same value do the work: the first opens the overlay, the second finds
    // the control that should hold the focus. The lookup waits until settle() has run, because it
    // starts from the content of the top route.
    void dialogOpensOnItsFirstControl()
    {
        QFETCH(Opened, opened);
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        auto *start = new QPushButton(QStringLiteral("Start"));
        col->addWidget(start);
        col->addStretch();
        WindowHeaderContainer window(page);
        window.resize(900, 640);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        start->setFocus();

        PaymentDialog *payment = nullptr;
        // Declared after window, so it is destroyed first. A widget that is deleted leaves its
        // parent's child list, so the window does not delete the box a second time.
        std::unique_ptr<CommonPopupBox> popupBox;
        switch (opened) {
        case Opened::question: showMessageDialog(page, QStringLiteral("Sign out"), QStringLiteral("Sure?")); break;
        case Opened::input: showInputDialog(page, {QStringLiteral("Port"), QStringLiteral("7890")}); break;
        case Opened::options:
            // Index 1 makes "Two" the current option, which is why the row at index 1 is expected
            // below and not the first row.
            showOptionsDialog(page, QStringLiteral("Mode"), {QStringLiteral("One"), QStringLiteral("Two")}, 1);
            break;
        case Opened::notice: showNoticeDialog(page, QStringLiteral("Maintenance"), QStringLiteral("Back at noon.")); break;
        case Opened::cancelOrder:
            commerceui::showConfirm(page, QStringLiteral("Cancel?"), QStringLiteral("Not paid."),
                                    QStringLiteral("Continue cancel"), QStringLiteral("Return"));
            break;
        case Opened::qrPayment:
        case Opened::paymentConfirmation: {
            // One dialog class serves both rows: the QR row passes "pay" as the optional text, the
            // confirmation row passes none. Both expect the same button to take the focus.
            const bool qr = opened == Opened::qrPayment;
            payment = new PaymentDialog(QStringLiteral("T1"), qr, qr ? std::optional(QStringLiteral("pay")) : std::nullopt,
                                        {});
            showCommonDialog(page, payment, {false, true});
            break;
        }
        case Opened::popupMenu:
            popupBox = std::make_unique<CommonPopupBox>(
                [](CommonPopupBox::Open open) {
                    auto *b = new QPushButton(QStringLiteral("More"));
                    QObject::connect(b, &QPushButton::clicked, b, [open] { open({}); });
                    return b;
                },
                [] {
                    return new CommonPopupMenu({{QStringLiteral("Edit"), [] {}, std::nullopt, {}},
                                                {QStringLiteral("Delete"), [] {}, std::nullopt, {}}});
                },
                page);
            col->addWidget(popupBox.get());
            // A widget added to the layout of a visible parent is shown through a queued call, so
            // the box needs a pass of the event loop before it can open its menu from a place on
            // screen.
            QCoreApplication::processEvents();
            // Opened by a call and not by a click on "More", so the focus is still on Start and
            // returns there on closing, as in the other rows.
            popupBox->open();
            break;
        }
        settle();
        OverlayRoute *route = OverlayHost::of(&window)->topRoute();
        QVERIFY(route);
        QWidget *content = route->content();
        QWidget *expected = nullptr;
        switch (opened) {
        case Opened::question: expected = buttonNamed(content, appLocalizations().cancel()); break;
        case Opened::input: expected = content->findChild<QPlainTextEdit *>(); break;
        case Opened::options: expected = qobject_cast<OptionsDialog *>(content)->rows().at(1); break;
        case Opened::notice: expected = qobject_cast<NoticeDialog *>(content)->body(); break;
        case Opened::cancelOrder: expected = buttonNamed(content, QStringLiteral("Return")); break;
        case Opened::qrPayment:
        case Opened::paymentConfirmation: expected = payment->paidButton(); break;
        case Opened::popupMenu:
            expected = qobject_cast<CommonPopupMenu *>(content)->list()->rows().first();
            break;
        }
        // Without this, a failed lookup could pass the comparison below: a null expected widget
        // equals a null focus widget.
        QVERIFY(expected);
        QCOMPARE(QApplication::focusWidget(), expected);

        route->close();
        settle();
        QCOMPARE(QApplication::focusWidget(), start);
    }

    // A dialog over a sheet leaves the sheet behind it inert too; closing
    // the dialog gives the sheet back with the focus on the control that
    // opened the dialog (also when the dialog's answer rebuilt that control),
    // and a button disabled on its own stays disabled after all of it.
    void stackedRoutes_data()
    {
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("opener kept") << false;
        QTest::newRow("opener rebuilt") << true;
    }
    // Stacks a dialog on a sheet and closes them one at a time with Escape, checking after each
    // step which layer is enabled and where the focus went.
    void stackedRoutes()
    {
        QFETCH(bool, rebuilt);
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        auto *off = new QPushButton(QStringLiteral("Off"));
        // Disabled before any route opens, so code that re-enabled the page's controls one by one
        // on closing would be caught by the two later checks of this button.
        off->setEnabled(false);
        col->addWidget(off);
        auto *open = new QPushButton(QStringLiteral("Open"));
        col->addWidget(open);
        WindowHeaderContainer window(page);
        window.resize(900, 640);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        open->setFocus();

        showModalSideSheet(page, [] { return modalityForm(); }, 360, false);
        settle();
        OverlayRoute *sheet = OverlayHost::of(&window)->topRoute();
        auto *opener = sheet->content()->findChildren<QPushButton *>().last();
        // The key is what the old button and its replacement have in common. The focus has to find
        // its way to the new one although the widget that opened the dialog is gone.
        setRebuildKey(opener, QStringLiteral("save"));
        opener->setFocus(Qt::TabFocusReason);
        // The continuation ignores the dialog's value, so Escape triggers it as well. It captures
        // locals by reference, which holds because it runs in the settle() after Escape, while
        // this function is still active.
        showCommonDialog(sheet->content(), modalityForm()).then(sheet, [&](RouteValue) {
            if (!rebuilt) return;
            // The answer builds the opener again, as a settings row is.
            auto *again = new QPushButton(QStringLiteral("Save"));
            setRebuildKey(again, QStringLiteral("save"));
            sheet->content()->layout()->addWidget(again);
            discardWidget(opener);
            // Updates the captured local, so the focus check after the dialog closes compares with
            // the replacement and not with the discarded button.
            opener = again;
        });
        settle();
        OverlayRoute *dialog = OverlayHost::of(&window)->topRoute();
        QVERIFY(dialog != sheet);
        QVERIFY(!sheet->isEnabled());
        // In Qt a child widget of a disabled parent is disabled too, so this also shows that the
        // dialog's route does not sit inside the sheet it was opened from.
        QVERIFY(dialog->isEnabled());

        // Sent to whatever holds the focus, which has to be inside the dialog. This Escape may
        // close the top route alone; the sheet needs the second one below.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        QVERIFY(sheet->isEnabled());
        QVERIFY(!off->isEnabled());
        QCOMPARE(QApplication::focusWidget(), opener);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        QVERIFY(!off->isEnabled());
        QVERIFY(page->isEnabled());
        QCOMPARE(QApplication::focusWidget(), open);
    }

    // A screen reader meets each dialog and sheet named by its title; a
    // sheet that another lies over whole is not showing until that one
    // closes, while a dialog over part of a sheet leaves it showing.
    void routesNamedAndCoveredOnesNotShowing()
    {
        auto *page = new QWidget;
        new QVBoxLayout(page);
        WindowHeaderContainer window(page);
        window.resize(900, 640);
        window.show();
        // Returns a builder, since showModalSideSheet takes a function that makes the content. The
        // title is captured by value because the builder outlives the parameter it came from.
        const auto sheet = [](const QString &title) {
            return [title] { return new AdaptiveSheetScaffold(SheetType::sideSheet, modalityForm(), title, {}); };
        };
        const auto node = [](OverlayRoute *r) { return QAccessible::queryAccessibleInterface(r); };

        showModalSideSheet(page, sheet(QStringLiteral("Tools")), 360, false);
        settle();
        OverlayRoute *tools = OverlayHost::of(&window)->topRoute();
        QCOMPARE(node(tools)->role(), QAccessible::Dialog);
        QCOMPARE(node(tools)->text(QAccessible::Name), QStringLiteral("Tools"));
        QVERIFY(!node(tools)->state().offscreen);

        // The same 360 as for Tools makes the second sheet cover the first completely, so Tools
        // must now report itself as offscreen.
        showModalSideSheet(tools->content(), sheet(QStringLiteral("Theme")), 360, false);
        settle();
        OverlayRoute *theme = OverlayHost::of(&window)->topRoute();
        QCOMPARE(node(theme)->text(QAccessible::Name), QStringLiteral("Theme"));
        QVERIFY(!node(theme)->state().offscreen);
        QVERIFY(node(tools)->state().offscreen);

        auto *question = new QLabel(QStringLiteral("Reset every colour?"));
        showCommonDialog(theme->content(), new CommonDialog(QStringLiteral("Reset"), question, {}));
        settle();
        OverlayRoute *dialog = OverlayHost::of(&window)->topRoute();
        QCOMPARE(node(dialog)->text(QAccessible::Name), QStringLiteral("Reset"));
        QVERIFY(!node(theme)->state().offscreen);
        // Tools stays hidden because Theme still covers it; the small dialog on top changes
        // nothing for either sheet.
        QVERIFY(node(tools)->state().offscreen);

        // Both routes are closed, top one first, before a single settle(), so Tools must be
        // showing again even when the two closings overlap.
        dialog->close();
        theme->close();
        settle();
        QVERIFY(!node(tools)->state().offscreen);
    }
};


DOVRIN_TEST_MAIN(TestOverlayModality)
#include "tst_overlay_modality.moc"
