/*
 * Reads a mark held in a variant as a double, an exact decimal or display text. Each reading
 * switches on the same list of types: numbers convert directly, texts are handled as texts, and
 * other types give nothing. A newly accepted type has to be added to all three.
 */
#include "features/academic/utils/MarkValue.h"

#include "core/utils/MoneyText.h"

namespace MarkValue {

std::optional<double> number(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    case QMetaType::QString:
        return MoneyText::parse(value.toString());
    default:
        return std::nullopt;
    }
}

std::optional<Decimal> exact(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Decimal::fromVariant(value);
    case QMetaType::QString:
        return MoneyText::parseDecimal(value.toString());
    default:
        return std::nullopt;
    }
}

QString text(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return MoneyText::shortest(value.toDouble());
    // Not parsed or trimmed, so letters and blanks survive that number() would turn into none.
    case QMetaType::QString:
        return value.toString();
    default:
        return {};
    }
}

} // namespace MarkValue
