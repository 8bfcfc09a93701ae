#pragma once

#include "Coding/JsonCoding.h"
#include "CoreModel/EmailAddress.h"

#include <nlohmann/json.hpp>

#include <string>

namespace corvane {

// {"address": ..., "name": ...}: the name only when present; null or missing reads as absent.
template <>
struct JsonCoding<EmailAddress> {
    static nlohmann::json encode(const EmailAddress& value)
    {
        nlohmann::json object = nlohmann::json::object();
        if (value.name) {
            object["name"] = *value.name;
        }
        object["address"] = value.address;
        return object;
    }
    static EmailAddress decode(const nlohmann::json& json)
    {
        return EmailAddress{
            .name = decodeOptionalJsonMember<std::string>(json, "name"),
            .address = decodeJsonMember<std::string>(json, "address"),
        };
    }
};

}  // namespace corvane
