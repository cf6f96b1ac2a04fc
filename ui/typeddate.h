#pragma once

#include <QDate>
#include <QString>

// What a date field holds: nothing, a whole date, or text that is not one (a
// partial or impossible date). Only a whole date is ever stored.
struct TypedDate
{
    enum State { Empty, Valid, Invalid };

    State state = Empty;
    QDate date; // valid in the Valid state only

    TypedDate() = default;
    // A valid date, or nothing for a null one.
    TypedDate(const QDate& whole)
        : state(whole.isValid() ? Valid : Empty)
        , date(whole)
    {
    }
    static TypedDate invalid()
    {
        TypedDate typed;
        typed.state = Invalid;
        return typed;
    }

    bool isEmpty() const { return state == Empty; }
    bool isValid() const { return state == Valid; }
    bool isInvalid() const { return state == Invalid; }
    bool operator==(const TypedDate& other) const { return state == other.state && date == other.date; }
};

// Dates as people type them in France: day, month and a four-digit year,
// separated by "/", "-" or "." ("22/07/1994", "1.7.1994") or written as eight
// digits ("22071994"). Blank text is Empty; anything else that is not a real
// date between 1900 and 2199 is Invalid ("31/02/2024", "22/07", "22/07/94").
TypedDate parseFrenchDate(const QString& text);

// Whether `text` could still become a date by typing more: digits, the three
// separators and spaces, at most a few characters more than a whole date.
bool couldBecomeFrenchDate(const QString& text);

// The form every date is shown in and handed to the store: "dd/MM/yyyy";
// empty for anything but a whole date.
QString shownDate(const TypedDate& typed);

// The "Erreur" text for a date field holding text that is not a date.
QString invalidDateMessage(const QString& fieldLabel);
