// The container parsers. Each is called by opencontainer with the entry open and its read
// position just after the four header bytes; each returns a new list (possibly empty), whose
// items' parent links opencontainer sets afterwards.
#pragma once
#include "formats/entry.h"

EntryList* parsebigf(Entry* archive);
EntryList* parseshp(Entry* container);
EntryList* parseorip(Entry* container);
EntryList* parsec0fb(Entry* container);
EntryList* parseqpp(Entry* container);
