// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressChanges.h"

// No change notification here: every listing reads the adapters afresh.
bool AdapterAddressesMayHaveChanged()
{
    return true;
}

bool Adapter6AddressesMayHaveChanged()
{
    return true;
}

struct AddressChangeNotifier::Listener
{
};

AddressChangeNotifier::AddressChangeNotifier(QObject *parent) : QObject(parent) {}

AddressChangeNotifier::~AddressChangeNotifier() = default;
