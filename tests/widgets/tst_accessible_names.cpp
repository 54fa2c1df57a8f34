#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "support/test_support.h"

// The shared walker every page test uses: it must catch an icon-only button
// without a name and leave alone what a keyboard user cannot reach.
class TestAccessibleNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsOnlyReachableNamelessControls()
    {
        QWidget page;
        auto *form = new QFormLayout(&page);
        auto *email = new QLineEdit;
        form->addRow(QStringLiteral("E-mail"), email); // named by its label
        auto *remember = new QCheckBox(QStringLiteral("Remember"));
        form->addRow(remember);
        auto *iconOnly = new QToolButton;
        iconOnly->setObjectName(QStringLiteral("close"));
        iconOnly->setFocusPolicy(Qt::StrongFocus);
        form->addRow(iconOnly);
        auto *hidden = new QToolButton;
        hidden->setFocusPolicy(Qt::StrongFocus);
        hidden->setVisible(false);
        form->addRow(hidden);
        auto *disabled = new QToolButton;
        disabled->setFocusPolicy(Qt::StrongFocus);
        disabled->setEnabled(false);
        form->addRow(disabled);

        // Pressable over the bus though the keyboard passes it by.
        auto *pressOnly = new QToolButton;
        pressOnly->setObjectName(QStringLiteral("pin"));
        pressOnly->setFocusPolicy(Qt::NoFocus);
        form->addRow(pressOnly);

        QCOMPARE(testsupport::namelessControls(&page),
                 (QStringList{QStringLiteral("QToolButton#close"), QStringLiteral("QToolButton#pin")}));
        iconOnly->setAccessibleName(QStringLiteral("Close"));
        pressOnly->setAccessibleName(QStringLiteral("Pin"));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
    }
};

DOVRIN_TEST_MAIN(TestAccessibleNames)
#include "tst_accessible_names.moc"
