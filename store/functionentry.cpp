#include "functionentry.h"

#include "storeerror.h"

void FunctionEntry::requireReadable(const EntryField &field) const
{
    for (const auto &[failed, message] : unreadable) {
        if (failed == field)
            throw StoreError(message);
    }
}
