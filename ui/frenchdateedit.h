#pragma once

#include "typeddate.h"

#include <QDateEdit>

class QLabel;

// The date field of every form: it takes dates as people type them in France
// ("22/07/1994", "22-07-1994", "22.07.1994", "22071994"), may stay empty, and
// never puts another date in place of what was typed. Text that is not a whole
// date stays as typed, framed in red, with "Date invalide" beside it.
//
// QDateEdit's interface keeps working: setDate() shows a date, date() and
// dateChanged() give each whole date typed or chosen in the calendar. While
// the field is empty or holds text that is not a date, date() returns
// noDate(), which no form ever shows; read typedDate() to tell the three apart.
class FrenchDateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit FrenchDateEdit(QWidget* parent = nullptr);

    TypedDate typedDate() const;
    // Empties the field (no date, nothing invalid).
    void clear() override;
    // Shows `date`, or empties the field for a null date.
    void setTypedDate(const QDate& date);
    // Puts `text` in the field as if typed: a value read from elsewhere that
    // is not a date is shown as it is, never replaced.
    void setTypedText(const QString& text);

    static QDate noDate();
    static QString invalidText() { return QStringLiteral("Date invalide"); }

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    QString textFromDateTime(const QDateTime& dateTime) const override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void textTyped();
    void showState();
    void placeMessage();

    QLabel* m_message = nullptr; // "Date invalide", beside the field once needed
    bool m_invalidShown = false;
};
