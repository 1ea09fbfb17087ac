#pragma once
// The JSON the tests read (recordings.json and the lines the command-line
// decoder prints), parsed by nlohmann and held in a small tree whose kinds
// the tests compare. Throws on malformed text, including text that is not
// UTF-8 and raw control characters in strings.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace veltrin::test {

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    const Json& operator[](const std::string& key) const
    {
        auto it = fields.find(key);
        if (kind != Object || it == fields.end())
            throw std::runtime_error("no key " + key);
        return it->second;
    }
    bool has(const std::string& key) const { return kind == Object && fields.count(key) != 0; }
    long asInt() const { return static_cast<long>(number); }

    static Json parse(const std::string& s)
    {
        try {
            return from(nlohmann::json::parse(s));
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error(e.what());
        }
    }

private:
    static Json from(const nlohmann::json& j)
    {
        Json v;
        if (j.is_boolean()) {
            v.kind = Bool;
            v.boolean = j.get<bool>();
        } else if (j.is_number()) {
            v.kind = Number;
            v.number = j.get<double>();
        } else if (j.is_string()) {
            v.kind = String;
            v.text = j.get<std::string>();
        } else if (j.is_array()) {
            v.kind = Array;
            for (const auto& item : j)
                v.items.push_back(from(item));
        } else if (j.is_object()) {
            v.kind = Object;
            for (const auto& [key, value] : j.items())
                v.fields[key] = from(value);
        }
        return v;
    }
};

}  // namespace veltrin::test
