#include "DomainKit/VPN/RecentNodeEntry.h"

#include "CoreKit/JSONObjectReader.h"
#include "CoreKit/JSONObjectWriter.h"

namespace qiv {

PinScope RecentNodeEntry::pinScope() const {
    return fromWire<PinScope>(scope).value_or(PinScope::Unknown);
}

std::optional<PinTarget> RecentNodeEntry::pinTarget() const {
    const PinScope kind = pinScope();
    if (kind == PinScope::Unknown) return std::nullopt;
    return PinTarget{kind, value};
}

void RecentNodeEntry::encode(JSONObjectWriter& writer) const {
    writer.field("scope", scope).field("value", value).field("countryCode", countryCode).field("title", title);
}

RecentNodeEntry RecentNodeEntry::decode(const JSONObjectReader& reader) {
    return RecentNodeEntry{
        .scope = reader.required<std::string>("scope"),
        .value = reader.required<std::string>("value"),
        .countryCode = reader.required<std::string>("countryCode"),
        .title = reader.required<std::string>("title"),
    };
}

}  // namespace qiv
