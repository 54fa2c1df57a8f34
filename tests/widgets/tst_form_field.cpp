// A form field's hint is never cut: where the box is too narrow for it on
// one line it wraps, and the field grows to hold every line.

#include <QFontMetrics>
#include <QLineEdit>
#include <QVBoxLayout>

#include "support/test_support.h"
#include "support/theme_support.h"
#include "widgets/form_field.h"

namespace formfieldtest {

// A field alone in a column of this width, as a form places it.
struct FieldInColumn {
    QWidget column;
    FormField *field;
    FieldInColumn(int width, const QString &hint, const QString &innerLabel)
        : field(new FormField(IconGlyph::email, hint, innerLabel))
    {
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(field);
        layout->addStretch(1);
        column.setFixedWidth(width);
        column.resize(width, 400);
        column.show();
    }
    // The field has its final size once it is as high as its width asks.
    bool settled() const
    {
        const QLineEdit *edit = field->edit();
        return edit->height() == edit->heightForWidth(edit->width()) &&
               field->height() == field->heightForWidth(field->width());
    }
};

} // namespace formfieldtest

using formfieldtest::FieldInColumn;

class TestFormField : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hintWrapsInsteadOfBeingCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("innerLabel");
        QTest::addColumn<bool>("wraps");
        const QString words = QStringLiteral("Silakan masukkan kata sandi Anda di sini");
        const QString cjk = QStringLiteral("パスワードを入力してください");
        const QString oneWord = QStringLiteral("Passwortbestätigungseingabefeld");
        QTest::newRow("short, wide") << 400 << QStringLiteral("Password") << QString() << false;
        QTest::newRow("words, wide") << 600 << words << QString() << false;
        QTest::newRow("words, narrow") << 240 << words << QString() << true;
        QTest::newRow("words, narrow, inner label") << 240 << words << QStringLiteral("Kata sandi") << true;
        QTest::newRow("cjk, narrow") << 220 << cjk << QString() << true;
        QTest::newRow("one long word, narrow") << 200 << oneWord << QString() << true;
    }
    void hintWrapsInsteadOfBeingCut()
    {
        QFETCH(int, width);
        QFETCH(QString, hint);
        QFETCH(QString, innerLabel);
        QFETCH(bool, wraps);
        FieldInColumn shortHint(width, QStringLiteral("Email"), innerLabel);
        FieldInColumn placed(width, hint, innerLabel);
        QVERIFY(QTest::qWaitForWindowExposed(&placed.column));
        QTRY_VERIFY(shortHint.settled() && placed.settled());
        const QLineEdit *edit = placed.field->edit();
        // However it breaks, the hint takes at least as many lines as its
        // length fills of the room the box gives its text (QLineEdit keeps
        // 2 px free at each side).
        const QFontMetrics metrics(edit->font());
        const int room = edit->width() - 4;
        const int lines = (metrics.horizontalAdvance(hint) + room - 1) / room;
        QCOMPARE(lines > 1, wraps);
        QVERIFY2(edit->height() >= lines * metrics.height(),
                 qPrintable(QStringLiteral("%1 lines need %2 px, the box has %3").arg(lines).arg(lines * metrics.height()).arg(edit->height())));
        // The field grows with its hint, and only when it wraps.
        if (wraps)
            QVERIFY(placed.field->height() > shortHint.field->height());
        else
            QCOMPARE(placed.field->height(), shortHint.field->height());
        DOVRIN_VERIFY_UNCUT(&placed.column);
    }

    // Typed text takes the hint's place; the box keeps its height, so the
    // form does not jump under the user's hands.
    void heightStaysWhileTyping()
    {
        FieldInColumn placed(220, QStringLiteral("パスワードを入力してください"), QString());
        QVERIFY(QTest::qWaitForWindowExposed(&placed.column));
        QTRY_VERIFY(placed.settled());
        const int before = placed.field->height();
        placed.field->edit()->setFocus();
        QTest::keyClicks(placed.field->edit(), QStringLiteral("secret"));
        testsupport::turnLoop();
        QTRY_VERIFY(placed.settled());
        QCOMPARE(placed.field->height(), before);
    }
};

DOVRIN_TEST_MAIN(TestFormField)
#include "tst_form_field.moc"
