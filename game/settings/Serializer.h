#pragma once

#include "engine/core/Result.h"
#include "game/settings/SaveData.h"

#include <string>
#include <string_view>

namespace quillory {

// The save record's XML form, the one the stored and cloud copies hold:
//   <?xml version="1.0" encoding="utf-16"?>
//   <SaveData xmlns:xsi="..." xmlns:xsd="...">
//     <levels>
//       <SL_Level> ... </SL_Level>
//     </levels>
//     <coins>
//       <myValue>1234</myValue>
//       <salt>1000</salt>
//     </coins>
//     ...
// One element per field in declaration order; scalars as invariant text (floats in their shortest
// round-trip form), enumerations by member name, date-times in the XML Schema form, value records
// and arrays nested, an empty array left out. The declaration names utf-16 because that is what the
// record has always declared; the text itself is UTF-8, and re-encoding is the storage's business.
class Serializer {
public:
    static std::string SerializeObject(const SaveData& toSerialize);
    // Whether DeserializeObject will take back what SerializeObject writes of the record: an error
    // naming the first element it would refuse (an enumeration value outside its members).
    static engine::Result<void> CheckReadable(const SaveData& record);

    // Starts from a freshly constructed record and applies the elements present, so a record from
    // a build with fewer fields loads with the defaults for the rest; unknown elements are skipped.
    // Text that is not a well-formed document, has another root, or holds a value that does not
    // read (an int that is not a number, an unknown enumeration member, a bad date) is an error
    // naming the element.
    static engine::Result<SaveData> DeserializeObject(std::string_view toDeserialize);
};

} // namespace quillory
