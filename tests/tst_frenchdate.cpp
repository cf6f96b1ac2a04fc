// Dates typed as people type them in France: the reading of the text, and the
// date field of every form, which keeps what was typed, shows what is not a
// date and still answers QDateEdit's setDate/date/dateChanged.

#include "frenchdateedit.h"
#include "typeddate.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QtTest>

Q_DECLARE_METATYPE(TypedDate)

namespace {

// A form as the person editor builds it: the field in a grid cell, another
// field beside it to take the focus.
struct Form
{
    QWidget window;
    QGridLayout* grid = new QGridLayout(&window);
    FrenchDateEdit* field = new FrenchDateEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    Form()
    {
        field->setObjectName(QStringLiteral("dDateNaissance"));
        field->setCalendarPopup(true);
        grid->addWidget(new QLabel(QStringLiteral("Date de naissance"), &window), 0, 0);
        grid->addWidget(field, 0, 1);
        grid->addWidget(other, 1, 1);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QLabel* message() const { return window.findChild<QLabel*>(QStringLiteral("dDateNaissanceInvalide")); }
    bool messageShown() const { return message() && !message()->isHidden(); }
    // The colour of the field's left edge, where its frame is drawn.
    QColor edgeColour() const
    {
        const QImage picture = field->grab().toImage();
        return picture.pixelColor(0, picture.height() / 2);
    }
};

const QColor red(200, 0, 0);

} // namespace

class TestFrenchDate : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();

    void typedFormsGiveTheDate_data();
    void typedFormsGiveTheDate();
    void invalidTextStaysAsTyped_data();
    void invalidTextStaysAsTyped();
    void onlyDateCharactersAreTaken();
    void dateEditInterface();
    void emptyField();
    void arrowKeysMoveByDays();
    void calendarPopup();
};

void TestFrenchDate::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TypedDate>("expected");
    const TypedDate july(QDate(1994, 7, 22));
    QTest::newRow("slashes") << "22/07/1994" << july;
    QTest::newRow("dashes") << "22-07-1994" << july;
    QTest::newRow("dots") << "22.07.1994" << july;
    QTest::newRow("eight digits") << "22071994" << july;
    QTest::newRow("one-digit day and month") << "1/7/1994" << TypedDate(QDate(1994, 7, 1));
    QTest::newRow("spaces around") << " 22/07/1994 " << july;
    QTest::newRow("leap day") << "29/02/2024" << TypedDate(QDate(2024, 2, 29));
    QTest::newRow("empty") << "" << TypedDate();
    QTest::newRow("blank") << "   " << TypedDate();
    QTest::newRow("impossible day") << "31/02/2024" << TypedDate::invalid();
    QTest::newRow("no leap day") << "29/02/2023" << TypedDate::invalid();
    QTest::newRow("month 13") << "01/13/2024" << TypedDate::invalid();
    QTest::newRow("no year") << "22/07" << TypedDate::invalid();
    QTest::newRow("two-digit year") << "22/07/94" << TypedDate::invalid();
    QTest::newRow("six digits") << "220794" << TypedDate::invalid();
    QTest::newRow("mixed separators") << "22/07-1994" << TypedDate::invalid();
    QTest::newRow("year zero") << "22/07/0000" << TypedDate::invalid();
    QTest::newRow("before 1900") << "22/07/1899" << TypedDate::invalid();
    QTest::newRow("after 2199") << "01/01/2200" << TypedDate::invalid();
    QTest::newRow("year first") << "1994-07-22" << TypedDate::invalid();
}

void TestFrenchDate::reading()
{
    QFETCH(QString, text);
    QFETCH(TypedDate, expected);
    const TypedDate typed = parseFrenchDate(text);
    QCOMPARE(typed.state, expected.state);
    QCOMPARE(typed.date, expected.date);
    QCOMPARE(shownDate(typed), expected.isValid() ? expected.date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

void TestFrenchDate::typedFormsGiveTheDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("slashes") << "22/07/1994";
    QTest::newRow("dashes") << "22-07-1994";
    QTest::newRow("dots") << "22.07.1994";
    QTest::newRow("eight digits") << "22071994";
}

void TestFrenchDate::typedFormsGiveTheDate()
{
    QFETCH(QString, typed);
    Form form;
    QSignalSpy changes(form.field, &QDateEdit::dateChanged);
    form.field->setFocus();
    QTest::keyClicks(form.field, typed);
    QCOMPARE(form.field->text(), typed); // as typed, not moved section by section
    QCOMPARE(form.field->date(), QDate(1994, 7, 22));
    QVERIFY(form.field->typedDate().isValid());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().toDate(), QDate(1994, 7, 22));
    QVERIFY(!form.messageShown());
    QVERIFY(form.edgeColour() != red);

    // Leaving the field shows the date in the usual form.
    form.other->setFocus();
    QTRY_VERIFY(form.other->hasFocus());
    QCOMPARE(form.field->text(), QStringLiteral("22/07/1994"));
    QCOMPARE(form.field->date(), QDate(1994, 7, 22));
    QCOMPARE(changes.count(), 1);
}

void TestFrenchDate::invalidTextStaysAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("impossible day") << "31/02/2024";
    QTest::newRow("no year") << "22/07";
    QTest::newRow("two-digit year") << "22/07/94";
    QTest::newRow("seven digits") << "2207199";
}

void TestFrenchDate::invalidTextStaysAsTyped()
{
    QFETCH(QString, typed);
    Form form;
    form.field->setDate(QDate(2001, 2, 3));
    form.field->clear();
    QSignalSpy changes(form.field, &QDateEdit::dateChanged);
    form.field->setFocus();
    QTest::keyClicks(form.field, typed);
    QCOMPARE(form.field->text(), typed);
    QVERIFY(form.field->typedDate().isInvalid());
    QCOMPARE(form.field->date(), FrenchDateEdit::noDate());
    QVERIFY(form.messageShown());
    QCOMPARE(form.message()->text(), QStringLiteral("Date invalide"));
    QCOMPARE(form.edgeColour(), red);

    // Nothing replaces it: not leaving the field, not Return, not a new style,
    // not hiding the form.
    QTest::keyClick(form.field, Qt::Key_Return);
    form.other->setFocus();
    QTRY_VERIFY(form.other->hasFocus());
    form.window.setStyleSheet(QStringLiteral("QLineEdit { color: black; }"));
    form.window.hide();
    form.window.show();
    QCOMPARE(form.field->text(), typed);
    QVERIFY(form.field->typedDate().isInvalid());
    QVERIFY(form.messageShown());
    QVERIFY(changes.isEmpty());

    // Completed, it is a date again and the message goes.
    form.field->setFocus();
    form.field->selectAll();
    QTest::keyClicks(form.field, QStringLiteral("28/02/2024"));
    QCOMPARE(form.field->date(), QDate(2024, 2, 28));
    QVERIFY(!form.messageShown());
    QVERIFY(form.edgeColour() != red);
    QCOMPARE(changes.count(), 1);
}

void TestFrenchDate::onlyDateCharactersAreTaken()
{
    Form form;
    QTest::keyClicks(form.field, QStringLiteral("2a2/0b7/19x94"));
    QCOMPARE(form.field->text(), QStringLiteral("22/07/1994"));
    QCOMPARE(form.field->date(), QDate(1994, 7, 22));
}

void TestFrenchDate::dateEditInterface()
{
    Form form;
    QDateEdit* asDateEdit = form.field;
    QSignalSpy changes(asDateEdit, &QDateEdit::dateChanged);
    asDateEdit->setDate(QDate(2018, 5, 10));
    QCOMPARE(asDateEdit->date(), QDate(2018, 5, 10));
    QCOMPARE(form.field->text(), QStringLiteral("10/05/2018"));
    QCOMPARE(changes.count(), 1);

    // A date set by the program takes the place of text that was not one.
    form.field->clear();
    QTest::keyClicks(form.field, QStringLiteral("10/05"));
    QVERIFY(form.messageShown());
    asDateEdit->setDate(QDate(2018, 5, 10));
    QCOMPARE(form.field->text(), QStringLiteral("10/05/2018"));
    QVERIFY(form.field->typedDate().isValid());
    QVERIFY(!form.messageShown());
    QVERIFY(form.edgeColour() != red);

    form.field->setTypedDate(QDate());
    QVERIFY(form.field->typedDate().isEmpty());
    form.field->setTypedDate(QDate(2019, 1, 2));
    QCOMPARE(form.field->text(), QStringLiteral("02/01/2019"));
}

void TestFrenchDate::emptyField()
{
    Form form;
    // A new field holds no date, and that is not an error.
    QVERIFY(form.field->typedDate().isEmpty());
    QVERIFY(form.field->text().isEmpty());
    QCOMPARE(form.field->date(), FrenchDateEdit::noDate());
    QVERIFY(!form.messageShown());
    QVERIFY(form.edgeColour() != red);

    // Emptied by the user, it stays empty when left.
    QSignalSpy changes(form.field, &QDateEdit::dateChanged);
    form.field->setDate(QDate(2020, 3, 4));
    form.field->setFocus();
    form.field->selectAll();
    QTest::keyClick(form.field, Qt::Key_Delete);
    form.other->setFocus();
    QTRY_VERIFY(form.other->hasFocus());
    QVERIFY(form.field->text().isEmpty());
    QVERIFY(form.field->typedDate().isEmpty());
    QCOMPARE(changes.count(), 1); // only the date set
}

void TestFrenchDate::arrowKeysMoveByDays()
{
    Form form;
    QTest::keyClick(form.field, Qt::Key_Up); // nothing to move
    QVERIFY(form.field->typedDate().isEmpty());
    form.field->setDate(QDate(2024, 2, 28));
    QTest::keyClick(form.field, Qt::Key_Up);
    QTest::keyClick(form.field, Qt::Key_Up);
    QCOMPARE(form.field->date(), QDate(2024, 3, 1));
}

void TestFrenchDate::calendarPopup()
{
    Form form;
    // The arrow of the field, where a user clicks to open the calendar.
    QStyleOptionComboBox option;
    option.initFrom(form.field);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow
        = form.field->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, form.field);
    QTest::mouseClick(form.field, Qt::LeftButton, Qt::NoModifier, arrow.center());
    QCalendarWidget* calendar = form.field->calendarWidget();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate::currentDate()); // not the empty field's noDate()
    QVERIFY(form.field->typedDate().isEmpty());

    calendar->setSelectedDate(QDate(2021, 6, 15)); // a day chosen in the calendar
    QCOMPARE(form.field->date(), QDate(2021, 6, 15));
    QCOMPARE(form.field->text(), QStringLiteral("15/06/2021"));
}

QTEST_MAIN(TestFrenchDate)
#include "tst_frenchdate.moc"
