// An XML document read into a tree by expat, for tests that look into the SVG the programs draw.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vex::test {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<XmlElement> children;
    std::string text;  // the character data directly inside, entities resolved

    // The attribute's value, "" when it is not there.
    std::string attribute(const std::string& key) const;
    // Whether the class attribute names cls among its words.
    bool hasClass(const std::string& cls) const;
    // This element and every one below it that passes test, in document order.
    std::vector<const XmlElement*> all(const std::function<bool(const XmlElement&)>& test) const;
    // The text of this element and of all below it, in document order.
    std::string allText() const;
};

// The document's root element, or nullopt when the text is not well-formed XML (expat's message
// then in error).
std::optional<XmlElement> parseXml(const std::string& text, std::string* error = nullptr);

}  // namespace vex::test
