/*
 * Looks up and type-checks the arguments of one command, one key at a time, and turns each into a
 * C++ value or a refusal text. The typed readers share one path: `find` gets the member or
 * refuses, the reader checks its JSON type, and `refuse` words the failure. Nothing is converted
 * between types, so the text "1" is refused as an index and the number 1 as a flag. The list
 * readers stop at the first bad item and hand back no partial list.
 */
#include "command_args.hpp"

namespace nolvara {

using nlohmann::json;
using vault::fail;
using vault::Failure;
using vault::Result;

// Texts, lists and objects are described by kind alone, so their content stays out of a refusal.
// Numbers and booleans show their value: -3 becomes "the whole number -3".
std::string describeJsonType(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "the whole number " + value.dump();
    case json::value_t::number_float: return "the number " + value.dump();
    case json::value_t::string: return "a text";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

Failure CommandArgs::refuse(std::string_view key, std::string_view what) const {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command_).append("`: ").append(what);
  return fail(std::move(text));
}

// The pointer leads into `args_`, itself a reference, so the JSON given to the constructor has to
// outlive both this object and the pointer. A key that holds null counts as found; the reader's
// type check then refuses it.
Result<const json*> CommandArgs::find(std::string_view key) const {
  if (!args_.is_object()) {
    return refuse(key, "the arguments are " + describeJsonType(args_) + ", not an object");
  }
  const auto it = args_.find(key);
  if (it == args_.end()) return refuse(key, "missing key");
  return &*it;
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::move(value).takeFailure();
  if (!(*value)->is_string()) {
    return refuse(key, "expected a text, found " + describeJsonType(**value));
  }
  return (*value)->get<std::string>();
}

Result<bool> CommandArgs::flag(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::move(value).takeFailure();
  if (!(*value)->is_boolean()) {
    return refuse(key, "expected true or false, found " + describeJsonType(**value));
  }
  return (*value)->get<bool>();
}

Result<std::uint64_t> CommandArgs::index(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::move(value).takeFailure();
  const json& v = **value;
  // The JSON parser stores 7 as unsigned but 7.0 as a float, so 7.0 ends in the refusal although
  // it has no fraction.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    // Non-negative values arrive as unsigned; what is left here is negative.
    const auto n = v.get<std::int64_t>();
    // A json value built in C++ from a signed int keeps the signed type even when it holds 5, so
    // the sign is tested here.
    if (n >= 0) return static_cast<std::uint64_t>(n);
  }
  return refuse(key, "expected a whole number of 0 or more, found " + describeJsonType(v));
}

Result<std::vector<std::string>> CommandArgs::texts(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::move(value).takeFailure();
  const json& list = **value;
  if (!list.is_array()) return refuse(key, "expected a list of texts, found " + describeJsonType(list));
  std::vector<std::string> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) {
      return refuse(key, "item " + std::to_string(i) + ": expected a text, found " +
                             describeJsonType(list[i]));
    }
    out.push_back(list[i].get<std::string>());
  }
  return out;
}

Result<std::vector<vault::WriteRecord>> CommandArgs::records(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::move(value).takeFailure();
  const json& list = **value;
  if (!list.is_array()) {
    return refuse(key, "expected a list of file records, found " + describeJsonType(list));
  }
  std::vector<vault::WriteRecord> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& item = list[i];
    // Positions count from 0: a second record without `text` is refused with "item 1: missing
    // member `text`".
    const std::string where = "item " + std::to_string(i) + ": ";
    if (!item.is_object()) {
      return refuse(key, where + "expected a file record, found " + describeJsonType(item));
    }
    vault::WriteRecord record;
    // `path` comes first, so a record lacking both members is refused for `path`. The first letter
    // picks the field to fill, so another name starting with p would also land in `record.path`.
    for (const char* member : {"path", "text"}) {
      const auto it = item.find(member);
      if (it == item.end()) return refuse(key, where + "missing member `" + member + "`");
      if (!it->is_string()) {
        return refuse(key, where + "member `" + member + "`: expected a text, found " +
                               describeJsonType(*it));
      }
      (member[0] == 'p' ? record.path : record.text) = it->get<std::string>();
    }
    // A null or absent `hash` leaves `record.hash` as a new WriteRecord has it.
    if (const auto it = item.find("hash"); it != item.end() && !it->is_null()) {
      if (!it->is_string()) {
        return refuse(key, where + "member `hash`: expected a text or null, found " +
                               describeJsonType(*it));
      }
      record.hash = it->get<std::string>();
    }
    out.push_back(std::move(record));
  }
  return out;
}

}  // namespace nolvara
