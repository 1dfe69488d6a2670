// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSourceChoice.h"

QString AddressSourceName(AddressSourceChoice choice)
{
    switch (choice) {
    case AddressSourceChoice::Router:
        return QStringLiteral("router");
    case AddressSourceChoice::Services:
        return QStringLiteral("services");
    case AddressSourceChoice::Auto:
        break;
    }
    return QStringLiteral("auto");
}

std::optional<AddressSourceChoice> AddressSourceFromName(const QString &name)
{
    for (const AddressSourceChoice choice :
         {AddressSourceChoice::Auto, AddressSourceChoice::Router, AddressSourceChoice::Services})
        if (name.compare(AddressSourceName(choice), Qt::CaseInsensitive) == 0)
            return choice;
    return std::nullopt;
}
