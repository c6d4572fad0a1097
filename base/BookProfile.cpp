#include "base/BookProfile.h"

const std::array<BookProfile, 2>& bookProfiles() {
    static const std::array<BookProfile, 2> books{{
        {0, QStringLiteral("FDosle"), QStringLiteral("Došlé faktury"), QStringLiteral("Kniha došlých faktur"),
         QStringLiteral("Dodavatel"), QStringLiteral("_FD"), QStringLiteral("FakturyDosle")},
        {1, QStringLiteral("FOdeslane"), QStringLiteral("Odeslané faktury"),
         QStringLiteral("Kniha odeslaných faktur"), QStringLiteral("Odběratel"), QStringLiteral("_FO"),
         QStringLiteral("FakturyOdeslane")},
    }};
    return books;
}

const BookProfile* bookProfile(int typProstredi) {
    const auto& books = bookProfiles();
    return typProstredi >= 0 && typProstredi < int(books.size()) ? &books[size_t(typProstredi)] : nullptr;
}

const BookProfile& bookOrReceived(int typProstredi) {
    const BookProfile* book = bookProfile(typProstredi);
    return book ? *book : bookProfiles()[0];
}
