// An XML document read into a tree by expat, for tests that look into the SVG the programs draw.
#include "tests/support/xml_tree.h"

#include <expat.h>

#include <sstream>

namespace vex::test {
namespace {

// Turns XML text into a tree of elements and searches that tree. parseXml hands the whole text to
// expat, which calls the handlers in document order with one Builder as their shared state. Its
// stack of open elements decides where a new child or a piece of text belongs. Once parsing has
// succeeded the tree is moved out to the caller, and the searches walk it depth first. The
// pointers they return lead into the tree, so it must outlive them unchanged.
struct Builder {
    XmlElement root;
    // These stay valid because children are added only to the innermost open element: if that
    // moves its earlier children, they are already closed and off the stack.
    std::vector<XmlElement*> open;
    bool started = false;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* b = static_cast<Builder*>(data);
    XmlElement* element = &b->root;
    if (b->started) {
        b->open.back()->children.emplace_back();
        element = &b->open.back()->children.back();
    }
    b->started = true;
    element->name = name;
    // Expat passes names and values alternately, with a null pointer after the last pair.
    for (int i = 0; attributes[i]; i += 2) element->attributes[attributes[i]] = attributes[i + 1];
    b->open.push_back(element);
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    static_cast<Builder*>(data)->open.pop_back();
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    auto* b = static_cast<Builder*>(data);
    // Expat may deliver one run of text in several calls, so each piece is appended.
    if (!b->open.empty()) b->open.back()->text.append(text, static_cast<std::size_t>(length));
}

void collect(const XmlElement& e, const std::function<bool(const XmlElement&)>& test,
             std::vector<const XmlElement*>& out) {
    if (test(e)) out.push_back(&e);
    for (const XmlElement& child : e.children) collect(child, test, out);
}

}  // namespace

std::string XmlElement::attribute(const std::string& key) const {
    auto it = attributes.find(key);
    return it == attributes.end() ? "" : it->second;
}

// Compares whole words: "node big" has the class "big" but not "bi".
bool XmlElement::hasClass(const std::string& cls) const {
    std::istringstream words(attribute("class"));
    for (std::string word; words >> word;)
        if (word == cls) return true;
    return false;
}

std::vector<const XmlElement*> XmlElement::all(
    const std::function<bool(const XmlElement&)>& test) const {
    std::vector<const XmlElement*> out;
    collect(*this, test, out);
    return out;
}

// An element's own text comes before its children's, not in document order: <a>x<b>y</b>z</a>
// gives "xzy".
std::string XmlElement::allText() const {
    std::string out = text;
    for (const XmlElement& child : children) out += child.allText();
    return out;
}

std::optional<XmlElement> parseXml(const std::string& text, std::string* error) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    Builder b;
    XML_SetUserData(parser, &b);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    const bool ok =
        XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    // The message and line are read here because they go with the parser when it is freed.
    if (!ok && error)
        *error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    if (!ok || !b.started) return std::nullopt;
    return std::move(b.root);
}

}  // namespace vex::test
