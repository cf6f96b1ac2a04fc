#include "frenchdateedit.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

namespace {

const QColor invalidColour(200, 0, 0);
constexpr int frameWidth = 2;

// Puts `message` right of `field` in whichever layout under `layout` holds the
// field: after it in a box, beside it in its grid cell. False when none does.
bool insertBeside(QLayout* layout, QWidget* field, QWidget* message)
{
    const int index = layout->indexOf(field);
    if (index >= 0) {
        if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
            box->insertWidget(index + 1, message);
            return true;
        }
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            delete grid->takeAt(index); // the item only: the field stays
            auto* pair = new QHBoxLayout;
            pair->setContentsMargins(0, 0, 0, 0);
            pair->addWidget(field);
            pair->addWidget(message);
            grid->addLayout(pair, row, column, rowSpan, columnSpan);
            return true;
        }
        return false;
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayout* inner = layout->itemAt(i)->layout();
        if (inner && insertBeside(inner, field, message))
            return true;
    }
    return false;
}

} // namespace

FrenchDateEdit::FrenchDateEdit(QWidget* parent)
    : QDateEdit(parent)
{
    setMinimumDate(noDate());
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // QDateEdit edits a date section by section: the cursor is moved from
    // section to section as the text changes, which turns "22/07/1994" typed
    // at once into 22/01/0000. Here the text is read as a whole.
    disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int, int)), this,
               SLOT(_q_editorCursorPositionChanged(int, int)));
    connect(lineEdit(), &QLineEdit::textChanged, this, &FrenchDateEdit::textTyped);
    connect(this, &QDateTimeEdit::dateChanged, this, &FrenchDateEdit::showState);
    clear();
}

QDate FrenchDateEdit::noDate()
{
    // QDateEdit's own lowest date: below every date a person can type here.
    return QDate(1752, 9, 14);
}

TypedDate FrenchDateEdit::typedDate() const
{
    return parseFrenchDate(lineEdit()->text());
}

void FrenchDateEdit::clear()
{
    lineEdit()->setText(QString());
    textTyped();
}

void FrenchDateEdit::setTypedDate(const QDate& date)
{
    if (date.isValid())
        setDate(date);
    else
        clear();
}

void FrenchDateEdit::setTypedText(const QString& text)
{
    lineEdit()->setText(text);
    textTyped();
}

// While the text is not a whole date, the value is noDate(): QDateEdit then
// gets the typed text back each time it redraws the field (on leaving it, on
// a change of style...) and never shows a date of its own. The change is not
// announced: no date was typed.
void FrenchDateEdit::textTyped()
{
    if (!typedDate().isValid() && date() != noDate()) {
        const QSignalBlocker blocker(this);
        setDate(noDate());
    }
    showState();
}

void FrenchDateEdit::showState()
{
    const bool invalid = typedDate().isInvalid();
    if (invalid == m_invalidShown)
        return;
    m_invalidShown = invalid;
    if (invalid && !m_message && parentWidget())
        placeMessage();
    if (m_message)
        m_message->setVisible(invalid);
    setToolTip(invalid ? QStringLiteral("Saisissez le jour, le mois et l'année sur quatre chiffres : 22/07/1994.")
                       : QString());
    update();
}

void FrenchDateEdit::placeMessage()
{
    m_message = new QLabel(invalidText(), parentWidget());
    m_message->setObjectName(objectName() + QStringLiteral("Invalide"));
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, invalidColour);
    m_message->setPalette(palette);
    // It takes the room beside the field, but may be cut rather than widen
    // a form that has none.
    m_message->setMinimumWidth(1);
    m_message->hide();
    QLayout* layout = parentWidget()->layout();
    if (!layout || !insertBeside(layout, this, m_message)) {
        m_message->adjustSize();
        m_message->move(geometry().right() + 4, geometry().top());
    }
}

QValidator::State FrenchDateEdit::validate(QString& input, int&) const
{
    if (!couldBecomeFrenchDate(input))
        return QValidator::Invalid;
    return parseFrenchDate(input).isValid() ? QValidator::Acceptable : QValidator::Intermediate;
}

// What was typed is never corrected into another date.
void FrenchDateEdit::fixup(QString&) const { }

QDateTime FrenchDateEdit::dateTimeFromText(const QString& text) const
{
    const TypedDate typed = parseFrenchDate(text);
    return typed.isValid() ? typed.date.startOfDay() : QDateTime();
}

QString FrenchDateEdit::textFromDateTime(const QDateTime& dateTime) const
{
    if (dateTime.date() == noDate() && !typedDate().isValid())
        return lineEdit()->text();
    return dateTime.date().toString(QStringLiteral("dd/MM/yyyy"));
}

// The arrow keys move a whole date by days; nothing to move otherwise.
void FrenchDateEdit::stepBy(int steps)
{
    const TypedDate typed = typedDate();
    if (typed.isValid())
        setDate(typed.date.addDays(steps));
}

QAbstractSpinBox::StepEnabled FrenchDateEdit::stepEnabled() const
{
    return typedDate().isValid() ? (StepUpEnabled | StepDownEnabled) : StepNone;
}

void FrenchDateEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A whole date typed in another form is shown as dd/MM/yyyy; the key
        // then goes on to the dialog, as from a line edit.
        const TypedDate typed = typedDate();
        if (typed.isValid())
            setDate(typed.date);
        event->ignore();
        emit editingFinished();
        return;
    }
    // Past QDateEdit's section editing, straight to the text.
    QAbstractSpinBox::keyPressEvent(event);
}

void FrenchDateEdit::focusInEvent(QFocusEvent* event)
{
    // The whole text is selected on Tab, not its first section.
    QAbstractSpinBox::focusInEvent(event);
}

bool FrenchDateEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the field instead of going to the next section.
    return QAbstractSpinBox::focusNextPrevChild(next);
}

void FrenchDateEdit::wheelEvent(QWheelEvent* event)
{
    // The wheel scrolls the form: a date does not change under the mouse.
    event->ignore();
}

void FrenchDateEdit::mousePressEvent(QMouseEvent* event)
{
    const bool whole = typedDate().isValid();
    QDateEdit::mousePressEvent(event);
    // Without a date, the calendar opens on today rather than on noDate().
    QCalendarWidget* calendar = calendarPopup() ? calendarWidget() : nullptr;
    if (!whole && calendar && calendar->isVisible()) {
        const QSignalBlocker blocker(calendar);
        calendar->setSelectedDate(QDate::currentDate());
    }
}

void FrenchDateEdit::paintEvent(QPaintEvent* event)
{
    QDateEdit::paintEvent(event);
    if (!m_invalidShown)
        return;
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), frameWidth), invalidColour);
    painter.fillRect(QRect(r.left(), r.bottom() - frameWidth + 1, r.width(), frameWidth), invalidColour);
    painter.fillRect(QRect(r.left(), r.top(), frameWidth, r.height()), invalidColour);
    painter.fillRect(QRect(r.right() - frameWidth + 1, r.top(), frameWidth, r.height()), invalidColour);
}
