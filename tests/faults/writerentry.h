#pragma once

#include "functionentry.h"

#include <QString>
#include <QVariantHash>

// The entries that faultwriter saves, so that the suite can check every one
// that was reported saved, byte for byte.
namespace WriterEntry {

QString name(int n);
// The text columns of entry n; version 1 when saved, 2 after a modification.
QVariantHash values(int n, int version);
// The same as the entry that the store writes.
FunctionEntry entry(int n, int version);

} // namespace WriterEntry
