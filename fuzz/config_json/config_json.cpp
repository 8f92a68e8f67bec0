// Fuzz target: arbitrary bytes as a whole configuration record (missing bytes zero, extra ignored) shown as JSON,
// as `relvoctl show` prints it. Any texts, numbers and floats (NaN and infinities included) must give a document
// that reads back as the same values.
#include "storage/config_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Equal as a reader of the text sees them. QJsonObject's own == also tells an integer from a double of the same
// value, and a float such as -3.6029003e+16 is written as a double but read back as an integer.
bool sameValue(const QJsonValue& a, const QJsonValue& b)
{
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        if (x.size() != y.size())
            return false;
        // Both iterate in key order.
        for (auto i = x.constBegin(), j = y.constBegin(); i != x.constEnd(); ++i, ++j)
            if (i.key() != j.key() || !sameValue(i.value(), j.value()))
                return false;
        return true;
    }
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i]))
                return false;
        return true;
    }
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    relvo::TConfigRecord rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    if (size > 0)
        std::memcpy(static_cast<void*>(&rec), data, std::min(size, sizeof rec));

    const QJsonObject json = relvo::configToJson(rec);
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Indented);
    QJsonParseError error{};
    const QJsonDocument back = QJsonDocument::fromJson(text, &error);
    check(error.error == QJsonParseError::NoError && back.isObject());
    check(sameValue(back.object(), json));
    return 0;
}
