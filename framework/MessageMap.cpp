#include "framework/MessageMap.h"

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id) {
    for (; map != nullptr; map = map->base) {
        for (const MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
            if (entry->message != message)
                continue;
            // A command from a menu or a button click both carry code 0
            // (BN_CLICKED); other notifications carry their own code.
            if (message == WM_COMMAND && (entry->id != id || entry->code != code))
                continue;
            return entry;
        }
    }
    return nullptr;
}
