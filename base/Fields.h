#pragma once
// The columns of a book table, in table order, with their names and limits.

#include <QString>
#include <array>

enum class Field : int {
    Id = 0,
    Cislo,
    Dodavatel_odberatel,
    Specifikace,
    VariabilniSymbol,
    Celkem,
    Datum1,
    Datum2,
    Datum3,
    Poznamka,
};

constexpr int kFieldCount = 10;

// The database field name of a column ("Cislo", "Datum1", ...).
QString fieldName(Field f);
// The field of a name, matched without regard to letter case; false when none.
bool fieldByName(const QString& name, Field* out);
// Maximum length of a text column; 0 for the others.
int fieldMaxLength(Field f);
bool isTextField(Field f);
// The values every stored record has: the number, the amount and the dates
// of issue and of due. The invoice rules ask for them before a store, and the
// import refuses a line without one.
bool isRequiredField(Field f);
bool isDateField(Field f);
