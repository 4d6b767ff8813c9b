#include "DataKit/Records/ConsentRecords.h"

namespace qiv {

void ConsentItemDTO::encode(JSONObjectWriter& writer) const {
    writer.field("doc", doc).field("version", version).field("granted", granted).field("at", at);
}

ConsentItemDTO ConsentItemDTO::decode(const JSONObjectReader& reader) {
    ConsentItemDTO record;
    record.doc = reader.required<std::string>("doc");
    record.version = reader.required<std::string>("version");
    record.granted = reader.required<bool>("granted");
    record.at = reader.required<Date>("at");
    return record;
}

void ConsentRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("items", items);
}

ConsentStateDTO ConsentStateDTO::decode(const JSONObjectReader& reader) {
    return {reader.required<std::vector<ConsentItemDTO>>("items")};
}

}  // namespace qiv
