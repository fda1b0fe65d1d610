// A language file: any bytes (any encoding, any escapes) give lines and a
// message table without a crash.
#include "fuzzsupport.h"
#include "lang/languagefile.h"
#include "lang/messagetable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::application();
    const QString path = FuzzSupport::writeInput(data, size, QStringLiteral("Fuzz.lng"));
    bool ok = false;
    readLanguageFileLines(path, &ok);
    static MessageTable table;
    loadMessageTable(table, MessageId::NewestMessage, path, QStringLiteral("Strings"));
    for (const QString &text : table)
        formatText(text, { 1, QStringLiteral("x") });
    return 0;
}
