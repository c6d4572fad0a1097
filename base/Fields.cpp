#include "base/Fields.h"

namespace {

struct FieldInfo {
    const char* name;
    int maxLength;
};

constexpr std::array<FieldInfo, kFieldCount> kFields{{
    {"Id", 0},
    {"Cislo", 20},
    {"Dodavatel_odberatel", 50},
    {"Specifikace", 100},
    {"VariabilniSymbol", 10},
    {"Celkem", 0},
    {"Datum1", 0},
    {"Datum2", 0},
    {"Datum3", 0},
    {"Poznamka", 100},
}};

} // namespace

QString fieldName(Field f) {
    return QString::fromLatin1(kFields[static_cast<int>(f)].name);
}

bool fieldByName(const QString& name, Field* out) {
    for (int i = 0; i < kFieldCount; ++i)
        if (name.compare(QLatin1String(kFields[i].name), Qt::CaseInsensitive) == 0) {
            *out = static_cast<Field>(i);
            return true;
        }
    return false;
}

int fieldMaxLength(Field f) {
    return kFields[static_cast<int>(f)].maxLength;
}

bool isRequiredField(Field f) {
    return f == Field::Cislo || f == Field::Celkem || f == Field::Datum1 || f == Field::Datum2;
}

bool isTextField(Field f) {
    return fieldMaxLength(f) > 0;
}

bool isDateField(Field f) {
    return f == Field::Datum1 || f == Field::Datum2 || f == Field::Datum3;
}
