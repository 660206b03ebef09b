// The container parsers. Each is called by opencontainer with the entry open and its read
// position just after the four header bytes; each returns a new list (possibly empty), whose
// items' parent links opencontainer sets afterwards.
#pragma once
#include "formats/entry.h"

EntryList* readbigf(Entry* archive);
EntryList* readshp(Entry* container);
EntryList* readorip(Entry* container);
EntryList* readc0fb(Entry* container);
EntryList* readqpp(Entry* container);
