// One entry of the host's accounts file: an account (its name, password hash, when and from
// where it was made, its last logins and ssh keys), or the name of a removed account, reserved; and
// its line in the file.
#include "host/accounts/account.h"

#include <charconv>

namespace vex::host {
namespace {

constexpr char kReservedHash[] = "-";

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ",") + part;
    return out;
}

// A list field: empty, or its parts, none of them empty.
std::optional<std::vector<std::string>> list(std::string_view field) {
    std::vector<std::string> out;
    if (field.empty()) return out;
    for (std::string_view part : split(field, ',')) {
        if (part.empty()) return std::nullopt;
        out.emplace_back(part);
    }
    return out;
}

bool number(std::string_view field, std::int64_t& value) {
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() && end == field.data() + field.size();
}

}  // namespace

std::string accountLine(const Account& a) {
    return a.name + '\t' + (a.reserved() ? kReservedHash : a.hash) + '\t' +
           std::to_string(a.created) + '\t' + a.address + '\t' + std::to_string(a.lastLogin) +
           '\t' + joined(a.recent) + '\t' + joined(a.keys) + '\n';
}

std::optional<Account> parseAccountLine(std::string_view line) {
    std::vector<std::string_view> fields = split(line, '\t');
    if ((fields.size() != 4 && fields.size() != 7) || fields[0].empty() || fields[1].empty() ||
        fields[3].empty())
        return std::nullopt;
    Account a;
    a.name = fields[0];
    if (fields[1] != kReservedHash) a.hash = fields[1];
    a.address = fields[3];
    if (!number(fields[2], a.created)) return std::nullopt;
    if (fields.size() == 4) return a.reserved() ? std::nullopt : std::optional(a);
    auto recent = list(fields[5]), keys = list(fields[6]);
    if (!number(fields[4], a.lastLogin) || !recent || !keys) return std::nullopt;
    a.recent = std::move(*recent);
    a.keys = std::move(*keys);
    return a;
}

}  // namespace vex::host
